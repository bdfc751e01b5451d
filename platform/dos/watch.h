#pragma once
// Whether a file may have changed, told without a look at it: inotify watches
// on the file, its directory and each directory above (for a directory
// replaced or moved away), read without blocking at each ask. A writer's
// events are queued before its call returns, so a change made by any process
// on this host is seen at the next ask. Where watches cannot be had (inotify's
// limits, a network or user-space file system, a symbolic link on the way, a
// child of fork() that has not asked yet), every ask says the file may have
// changed, and the caller looks at it as before; so do the first asks of a
// file, until it is asked often enough to be worth watching.
#include <cstdint>
#include <string>

namespace dos {

// A number that stays the same while no change can have reached the absolute
// host path since the ask that gave it (a file that does not exist yet
// counts: its coming is a change); 0 when it cannot be told. A caller that
// keeps what it read of the file keeps the number taken before its look, and
// may use what it kept while a later ask gives the same number.
uint64_t WatchEpoch(const std::string& path);

// A file is watched from the ask after these: setting up its watches (a look
// at each directory on the way, and the kernel's walk over each one's
// entries) costs more than the few looks of a program that asks a few times.
constexpr int kAsksBeforeWatch = 31;

// Test hook: a file is watched from the ask after the given number of asks
// of it (0: from the first); -1: never, every ask answers 0 as where no watch
// can be had.
void WatchFilesFrom(int asks);

}  // namespace dos
