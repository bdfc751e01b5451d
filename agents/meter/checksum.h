#pragma once
// Constants of the program-file signature checksum. The tool that fills the
// signature file computes it with the same values.
#include <cstdint>

// Files are read in blocks of this size.
constexpr unsigned kChecksumBlock = 1024;
// Within each block every byte at a multiple of this spacing (the first byte
// of the block among them) is weighted after it has been added.
constexpr unsigned kChecksumSpacing = 128;
// The weight of the first weighted byte, and its growth at each use.
constexpr unsigned kChecksumWeightStart = 3;
constexpr unsigned kChecksumWeightStep = 2;
// The checksum of a file that cannot be opened.
constexpr uint16_t kChecksumNoFile = 0xFFFF;
