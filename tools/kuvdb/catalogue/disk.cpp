// The disk agent's files: volumes (22), directories (23) and owners (24), one
// record per volume, directory and owner of each scan.
#include "agents/disk/trevalin/diskrecords.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using kuvdb::FieldType;
constexpr uint16_t X = recmgr::kExtendedType;
constexpr uint16_t kCompressed = 8;

// The volume's information as the network gave it, at 40.
constexpr uint16_t kInfo = offsetof(VolumeRecord, info);

const kuvdb::CatalogueEntry kVolumes{{
    .number = VolumeFileNumber,
    .record = "VolumeRecord",
    .length = sizeof(VolumeRecord),
    .pageSize = 4096,
    .fileFlags = kCompressed,
    .keys = {{KUVDB_SEGMENT(VolumeRecord, id, X, recmgr::kTypeAutoIncrement)},
             {KUVDB_SEGMENT(VolumeRecord, scanTime, X, recmgr::kTypeUnsigned),
              KUVDB_SEGMENT(VolumeRecord, server, X, recmgr::kTypeZString),
              {uint16_t(kInfo + offsetof(VolumeInfo, volumeName) + 1), 64, X, recmgr::kTypeZString}}},
    .fields = {KUVDB_FIELD(VolumeRecord, id, "id", FieldType::kUnsigned),
               KUVDB_FIELD(VolumeRecord, scanTime, "scanTime", FieldType::kInt),
               KUVDB_FIELD(VolumeRecord, server, "server", FieldType::kText),
               {"totalBlocks", uint16_t(kInfo + offsetof(VolumeInfo, totalBlocks)), 4, FieldType::kUnsigned},
               {"usedBlocks", uint16_t(kInfo + offsetof(VolumeInfo, usedBlocks)), 4, FieldType::kUnsigned},
               {"extraCount1", uint16_t(kInfo + offsetof(VolumeInfo, extraCount1)), 4, FieldType::kUnsigned},
               {"extraCount2", uint16_t(kInfo + offsetof(VolumeInfo, extraCount2)), 4, FieldType::kUnsigned},
               {"bytesPerBlock", uint16_t(kInfo + offsetof(VolumeInfo, bytesPerBlock)), 2, FieldType::kUnsigned},
               {"extraWords", uint16_t(kInfo + offsetof(VolumeInfo, extraWord1)), 6, FieldType::kUnsigned, 3},
               {"volumeName", uint16_t(kInfo + offsetof(VolumeInfo, volumeName)), 64, FieldType::kText}},
}};

const kuvdb::CatalogueEntry kDirectories{{
    .number = DirectoryFileNumber,
    .record = "DirectoryRecord",
    .length = sizeof(DirectoryRecord),
    .pageSize = 4096,
    .fileFlags = kCompressed,
    .keys = {{KUVDB_SEGMENT(DirectoryRecord, scanTime, X, recmgr::kTypeUnsigned),
              KUVDB_SEGMENT(DirectoryRecord, path, X, recmgr::kTypeZString),
              KUVDB_SEGMENT(DirectoryRecord, volumeId, X, recmgr::kTypeUnsigned)}},
    .fields = {KUVDB_FIELD(DirectoryRecord, scanTime, "scanTime", FieldType::kInt),
               KUVDB_FIELD(DirectoryRecord, path, "path", FieldType::kText),
               KUVDB_FIELD(DirectoryRecord, volumeId, "volumeId", FieldType::kUnsigned),
               KUVDB_FIELD(DirectoryRecord, ownerId, "ownerId", FieldType::kUnsigned),
               KUVDB_FIELD(DirectoryRecord, time, "time", FieldType::kInt),
               KUVDB_FIELD(DirectoryRecord, entries, "entries", FieldType::kUnsigned),
               KUVDB_FIELD(DirectoryRecord, bytes, "bytes", FieldType::kUnsigned)},
}};

// Key 1 allows duplicates: one record per owner and volume of a scan.
const kuvdb::CatalogueEntry kOwners{{
    .number = OwnerFileNumber,
    .record = "OwnerRecord",
    .length = sizeof(OwnerRecord),
    .pageSize = 4096,
    .fileFlags = kCompressed,
    .keys = {{KUVDB_SEGMENT(OwnerRecord, id, X, recmgr::kTypeAutoIncrement)},
             {KUVDB_SEGMENT(OwnerRecord, scanTime, X | recmgr::kDuplicates | recmgr::kModifiable, recmgr::kTypeUnsigned),
              KUVDB_SEGMENT(OwnerRecord, owner, X | recmgr::kDuplicates | recmgr::kModifiable, recmgr::kTypeZString)}},
    .fields = {KUVDB_FIELD(OwnerRecord, id, "id", FieldType::kUnsigned),
               KUVDB_FIELD(OwnerRecord, scanTime, "scanTime", FieldType::kInt),
               KUVDB_FIELD(OwnerRecord, owner, "owner", FieldType::kText),
               KUVDB_FIELD(OwnerRecord, volumeId, "volumeId", FieldType::kUnsigned),
               KUVDB_FIELD(OwnerRecord, groups, "groups", FieldType::kText),
               KUVDB_FIELD(OwnerRecord, files, "files", FieldType::kUnsigned),
               KUVDB_FIELD(OwnerRecord, bytes, "bytes", FieldType::kUnsigned)},
}};

}  // namespace
