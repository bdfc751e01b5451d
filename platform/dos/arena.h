#pragma once
// The memory arena of the simulated PC: conventional memory holding memory
// control blocks, program segment prefixes and environment blocks, read by
// segment and offset and reached through interrupt 21h functions 51h, 52h and
// 62h (dos::Int86).
//
// By default the arena is built from the master-environment store:
//   0100h  DOS data block
//   0200h  command interpreter: its prefix at 0201h
//   0300h  master environment, 32 KB, owned by the interpreter; its contents
//          follow the store (COMSPEC first, then the store's entries)
//   0B01h  this program's environment: a copy of the master block as it was
//          when the arena was first built
//   then   this program's prefix, the last block ('Z')
// The list of lists is at 0070h:0026h. Tests lay out arenas of their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// ---- Simulated memory ----------------------------------------------------------
// Reads n bytes at segment:offset (linear address segment * 16 + offset); bytes
// outside conventional memory read as 0. In the store-built arena each read
// first brings the master environment block up to date with the store.
void ReadMemory(uint16_t segment, uint32_t offset, void* out, size_t n);
uint8_t PeekByte(uint16_t segment, uint32_t offset);
uint16_t PeekWord(uint16_t segment, uint32_t offset);  // little-endian

// ---- Master-environment store ----------------------------------------------------
// The command interpreter's variables as NAME=value texts, in order: the lines
// of the file the profile names ([dos] environment, a DOS or host path; a
// missing file is an empty store), else the process's own environment as it
// was at start.
std::vector<std::string> MasterStore();
// Sets a variable in the store (an empty value removes it), as SET does at the
// prompt: the store file is rewritten, or the in-process copy changed when the
// profile names no file. Returns false when the file cannot be written.
bool SetMasterVariable(const std::string& name, const std::string& value);

// ---- Arenas laid out by tests ------------------------------------------------------
// Starts an empty arena of its own, no longer following the store: function 51h
// answers psp, function 52h a list of lists whose preceding word holds firstMcb.
void CustomArena(uint16_t psp, uint16_t firstMcb);
void PokeMemory(uint16_t segment, uint32_t offset, const void* data, size_t n);
// A memory control block: kind ('M', 'Z', or anything else for a broken chain),
// owner prefix segment (0 = free), size in paragraphs.
void WriteMcb(uint16_t mcbSegment, char kind, uint16_t owner, uint16_t paragraphs);
// A program segment prefix naming its environment segment (offset 2Ch).
void WritePsp(uint16_t pspSegment, uint16_t environmentSegment, uint16_t parentPsp = 0);
// An environment block: each entry and its NUL, then a second NUL. Returns the bytes written.
size_t WriteEnvironment(uint16_t segment, const std::vector<std::string>& entries);
// Back to the arena built from the store (built afresh at the next read).
void StoreArena();

}  // namespace dos
