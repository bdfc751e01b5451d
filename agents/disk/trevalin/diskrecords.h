#pragma once
// The records of the disk agent's files 22 (volumes), 23 (directories) and
// 24 (owners), and its threshold file: the layouts only.
#include <cstddef>
#include <cstdint>

#include "netlib/netlib.h"

constexpr int16_t VolumeFileNumber = 22;
constexpr int16_t DirectoryFileNumber = 23;
constexpr int16_t OwnerFileNumber = 24;

#pragma pack(push, 1)
struct VolumeRecord {
    uint32_t id;       // key 0, autoincrement
    int32_t scanTime;  // seconds since 1970, the run's
    char server[32];
    VolumeInfo info;   // as NetGetVolumeInfo filled it; its name at 64
};
struct DirectoryRecord {
    int32_t scanTime;
    char path[128];  // "\" for the root, else "\DIR\SUB\"
    uint32_t volumeId;
    uint32_t ownerId;
    int32_t time;     // the directory's own date and time as a local time
    uint32_t entries;  // files and subdirectories directly in it
    uint32_t bytes;
};
struct OwnerRecord {
    uint32_t id;  // key 0, autoincrement
    int32_t scanTime;
    char owner[128];
    uint32_t volumeId;
    char groups[128];
    uint32_t files;
    uint32_t bytes;
};
struct DiskThresholds {
    int16_t volumeCheck;
    int16_t volumeThreshold;  // percent
    int16_t volumeLevel;
    int16_t ownerCheck;
    int16_t ownerThreshold;  // megabytes; negative never fires
    int16_t ownerLevel;
};
#pragma pack(pop)
static_assert(sizeof(VolumeRecord) == 128 && offsetof(VolumeRecord, info) == 40);
static_assert(sizeof(DirectoryRecord) == 152 && offsetof(DirectoryRecord, volumeId) == 132);
static_assert(sizeof(OwnerRecord) == 276 && offsetof(OwnerRecord, volumeId) == 136 &&
              offsetof(OwnerRecord, files) == 268);
static_assert(sizeof(DiskThresholds) == 12);

