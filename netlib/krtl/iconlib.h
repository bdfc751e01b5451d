#pragma once
// The icon-library file (".QIL"), read by KRTL's icon-library operations.
// All numbers little-endian; every count and offset is checked against the
// file before it is used, and a file that fails a check is no icon library.
//
//   header, 24 bytes:  "KQIL", version (u16, 1), folder count (u16, at most
//                      1024), folder table offset (u32), icon count (u32, at
//                      most 65535), icon table offset (u32), reserved (u32)
//   folder, 40 bytes:  name (32 bytes, NUL-terminated, not empty), number of
//                      icons (u16), reserved (u16), index of its first icon (u32)
//   icon, 48 bytes:    name (32 bytes, NUL-terminated, not empty), width and
//                      height (u16 each: 16, 32, 48 or 64), data offset (u32),
//                      data size (u32), reserved (u32)
//   icon data:         the AND mask (width * height / 8 bytes), then the
//                      colours (width * height / 2 bytes, 4 bits a pixel)
// A folder's icons are consecutive entries of the icon table. The file is at
// most 4 MB.
#include <cstdint>
#include <string>
#include <vector>

namespace krtl {

constexpr size_t kIconLibraryHeaderSize = 24;
constexpr size_t kIconLibraryFolderSize = 40;
constexpr size_t kIconLibraryIconSize = 48;
constexpr size_t kIconLibraryLargest = 4u * 1024 * 1024;

struct LibraryIcon {
    std::string name;
    int width = 32;
    int height = 32;
    std::vector<uint8_t> andMask;  // width * height / 8 bytes
    std::vector<uint8_t> colors;   // width * height / 2 bytes
};

struct LibraryFolder {
    std::string name;
    std::vector<LibraryIcon> icons;
};

// The file of these folders (for the tools that make icon libraries). Names
// are cut to 31 characters; masks and colours shorter than the size are padded
// with zeros.
std::vector<uint8_t> BuildIconLibrary(const std::vector<LibraryFolder>& folders);
// The folders of a file's bytes; false when the bytes are no icon library.
bool ParseIconLibrary(const std::vector<uint8_t>& file, std::vector<LibraryFolder>& folders);

}  // namespace krtl
