#pragma once
// DOS file handles and directory entries: open for reading, read, seek, the
// file's DOS date and time, close, and the find-first lookup of one entry.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace dos {

// DOS packing: time bits 0-4 seconds/2, 5-10 minutes, 11-15 hours;
// date bits 0-4 day, 5-8 month, 9-15 years since 1980. Times outside
// 1980-2107 are clamped to the nearest date DOS can hold.
void PackDateTime(std::time_t t, uint16_t& dosTime, uint16_t& dosDate);

// One directory entry, as find-first with normal attributes reports it.
struct FindData {
    uint32_t size = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    std::string name;  // the entry's own name
};
// The entry of a regular file (no directories); false when there is none.
bool FindFirst(const std::string& dosPath, FindData& out);

// Find-first and find-next over a pattern: the entries of the pattern's
// directory whose names match its last component ('*' and '?' as DOS matches
// them, without regard to case), in the order the directory returns them.
// attributes 0 finds regular files only; with kFindDirectory directories too.
constexpr uint8_t kFindDirectory = 0x10;
struct FoundEntry {
    std::string name;
    bool directory = false;
};
std::vector<FoundEntry> FindEntries(const std::string& dosPattern, uint8_t attributes);

// Opens a regular file for reading in binary mode; -1 when it cannot be
// opened or is anything else (a directory, a FIFO, a device), without waiting.
int OpenRead(const std::string& dosPath);
// Opens an existing file for reading and writing; -1 when it cannot be opened.
// Exclusive: denied to all others, and refused (-1) while the file is open
// elsewhere (on a file system that cannot tell, opened without that test).
int OpenReadWrite(const std::string& dosPath, bool exclusive = false);
// Creates a file for reading and writing (function 3Ch): one that exists is
// emptied. CreateNew (5Bh) refuses one that exists. -1 on failure.
int Create(const std::string& dosPath);
int CreateNew(const std::string& dosPath);
// Reads up to n bytes; the count read, 0 at the end of the file, -1 on an error.
int Read(int handle, void* buffer, unsigned n);
// Writes n bytes; the count written (fewer only when the disk is full), -1 on an error.
int Write(int handle, const void* buffer, unsigned n);
// Moves to an offset from the start of the file; the new position, or -1.
long Seek(int handle, long offset);
// Moves to the end of the file; its length, or -1.
long SeekEnd(int handle);
// A regular file that this process may read.
bool IsReadableFile(const std::string& dosPath);
// The file's DOS date and time; false on an error.
bool GetFileDateTime(int handle, uint16_t& dosTime, uint16_t& dosDate);
void Close(int handle);

}  // namespace dos

namespace dos {

// Directory searches as find-first (4Eh) and find-next (4Fh) give them: the
// entries of a directory that match a pattern ("*.*" every one; '*' and '?'
// as DOS wildcards, without regard to case), in the host's order. A directory
// below a drive's root begins with "." and "..", as DOS gives them; a root
// has neither. Normal files are always found, directories only with the
// directory attribute asked for; read-only is a host entry without a write
// bit (hidden and system entries do not exist on the host). Sizes above
// 32 bits are cut to FFFFFFFFh; date and time are DOS-packed. A symbolic
// link is not followed: it is found as a normal file of its own (its size the
// length of the name it holds), whatever it points to.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct DirEntry {
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    std::string name;
};

class DirSearch {
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;
    // The first entry of "X:\DIR\PATTERN"; false when none matches (the search is then over).
    bool First(const std::string& dosPattern, uint8_t attributes, DirEntry& out);
    // The same with the pattern's directory already resolved: hostDir is the host
    // directory it stands for (an earlier search's HostDirectory and an entry's name).
    bool First(const std::string& dosPattern, uint8_t attributes, DirEntry& out, const std::string& hostDir);
    // The host directory of the last First ("" when it named none).
    const std::string& HostDirectory() const { return host_; }
    // The next entry; false at the end.
    bool Next(DirEntry& out);

private:
    void Close();
    void* dir_ = nullptr;  // the host directory stream
    std::string pattern_;
    uint8_t attributes_ = 0;
    int dots_ = 0;  // dot entries still to give: 2 ".", 1 "..", 0 none
    std::string host_;
};

}  // namespace dos
