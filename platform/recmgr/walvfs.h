#pragma once
// An SQLite VFS over the default one that gathers the contiguous writes to a
// write-ahead log into one write. The engine flushes the gathered bytes before a
// reply leaves, so an acknowledged write is in the log as it would be without it.
// A file named through a held directory ("/proc/self/fd/N/FILE") keeps that name,
// and so do its log and its other files: none is looked up by its directory's name.
#include <sqlite3.h>

namespace recmgr {

// Registers the VFS (once) and returns its name, for sqlite3_open_v2.
const char* GatheringVfsName();

// Writes out what the connection's log holds back. Returns SQLITE_OK, or the
// error of the write (the connection must then be closed and opened again).
int FlushLog(sqlite3* db);

}  // namespace recmgr
