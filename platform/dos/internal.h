#pragma once
// Hooks between the parts of the DOS layer.
#include <string>
#include <sys/stat.h>
#include <time.h>

#include "platform/dos/dos.h"
#include "platform/regs/regs.h"

namespace dos {

// Host directory of a drive that the redirector maps ("" when not redirected).
std::string RedirectedDriveRoot(char upperDrive);
// Current directory of a drive, as a DOS text below its root ("" for the root).
std::string DriveCurrentDir(char upperDrive);

// The entry of host directory dir whose name equals want without regard to case
// ("" when none): the name in upper and in lower case first, then a listing of
// the directory, kept while the directory stays as it was listed.
std::string MatchEntry(const std::string& dir, const std::string& want);
// A file's or directory's times, taken at or after start, can show every later
// change: they lie far enough before start that a change after it gets other
// times (file systems keep coarse times): 100 ms for times with nanoseconds,
// 3 s for whole seconds.
bool TimesSettled(const struct stat& st, const struct timespec& start);
// The same file as st shows, unchanged: device, inode, size and both times.
bool SameStat(const struct stat& a, const struct stat& b);
// Host path of the DOS components rest below the host directory root: existing
// components matched without regard to case, "." and ".." resolved on the text,
// ".." at root staying there.
std::string BelowRoot(const std::string& root, const std::string& rest);
// The same, with what stat(2) says of the path found, taken from the resolution's
// own look at it where that can stand for it.
HostEntry EntryBelowRoot(const std::string& root, const std::string& rest);

// Interrupt 21h services of the memory arena (functions 51h, 52h, ...), of
// the redirector (5Fxxh) and of the disks (36h). Each returns true when it
// served the call.
bool ArenaInt21(Regs& r);
bool RedirectorInt21(Regs& r);
bool DiskInt21(Regs& r);

}  // namespace dos
