// The volume scan, the disk records and the threshold events on a NetWare
// workstation of the test LAN, against the real record-manager server.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <utility>
#include <vector>

#include "agents/disk/trevalin/tests/lanfixture.h"
#include "dataset/dataset.h"
#include "platform/dos/watch.h"

namespace {

using namespace trevalin;
using trevalintest::WriteFile;

class Scan : public trevalintest::LanFixture {
protected:
    // SYS: \A.TXT (4097), \.HIDDEN (5), \SUB\B.DAT (0), \SUB\C.BIN (10), \SUB\DEEP\D (1,500,000),
    // beside the LAN's own PUBLIC and SYSTEM.
    void Tree() {
        WriteFile(Sys() + "/A.TXT", 4097);
        WriteFile(Sys() + "/.HIDDEN", 5);
        ::mkdir((Sys() + "/SUB").c_str(), 0755);
        ::mkdir((Sys() + "/SUB/DEEP").c_str(), 0755);
        WriteFile(Sys() + "/SUB/B.DAT", 0);
        WriteFile(Sys() + "/SUB/C.BIN", 10);
        WriteFile(Sys() + "/SUB/DEEP/D", 1500000);
    }
    void Map(const char* drive = "F:", const char* volume = "FS1/SYS:") {
        ASSERT_EQ(Net().NetMapDrive(drive, volume, ""), 1);
    }
    // One file of an owner of volume 1 at scan time 1000, as the walk puts it; its owner id.
    static uint32_t PutOwner(OwnerCache& cache, const char* name, uint32_t bytes) {
        CachedOwner o;
        o.rec.scanTime = 1000;
        o.rec.volumeId = 1;
        std::strcpy(o.rec.owner, name);
        o.rec.files = 1;
        o.rec.bytes = bytes;
        cache.Put(o, cache.Contains(o) ? 0 : 1);
        return o.rec.id;
    }
    std::map<std::string, DirectoryRecord> ByPath() {
        std::map<std::string, DirectoryRecord> out;
        for (const DirectoryRecord& d : Directories()) out[d.path] = d;
        return out;
    }
    void Thresholds(DiskThresholds t, std::string dataset = "") {
        if (dataset.empty()) dataset = Dataset();
        char name[64];
        ASSERT_EQ(MakeDatasetFileName(dataset.c_str(), name, "dat", 22), 1);
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(&t), sizeof t);
    }
};

std::vector<std::string> g_events;
int16_t Capture(const char*, const char* tag, int16_t level, const char* note, const char*, const char*) {
    g_events.push_back(std::string(tag) + " " + std::to_string(level) + " " + note);
    return 1;
}

TEST_F(Scan, AVolumeGivesItsVolumeDirectoryAndOwnerRecords) {
    Tree();
    Map();
    int32_t scanTime;
    uint32_t files, dirs, blocks;
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scanTime = scan.ScanTime();
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
        files = scan.FilesCounted();
        dirs = scan.DirectoriesWalked();
        blocks = scan.Blocks();
    }
    EXPECT_EQ(files, 8u) << "subdirectories counted, dot names not";
    EXPECT_EQ(dirs, 5u) << "the root included";
    EXPECT_EQ(blocks, 2u + 1u + 1u + 367u) << "4097 bytes take 2 blocks of 4096; the dot entry's block is counted";

    auto volumes = Volumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_STREQ(volumes[0].server, "FS1");
    EXPECT_STREQ(volumes[0].info.volumeName, "SYS");
    EXPECT_EQ(volumes[0].info.bytesPerBlock, 4096);
    EXPECT_EQ(volumes[0].scanTime, scanTime);
    EXPECT_NE(volumes[0].id, 0u);

    auto owners = Owners();
    const OwnerRecord* joe = nullptr;
    for (const OwnerRecord& o : owners)
        if (std::string(o.owner) == "JOE") joe = &o;
    ASSERT_NE(joe, nullptr);
    EXPECT_EQ(joe->files, 4u) << "every file of the volume, not only the first";
    EXPECT_EQ(joe->bytes, 4097u + 10u + 1500000u);
    EXPECT_EQ(joe->volumeId, volumes[0].id);

    auto dirsByPath = ByPath();
    struct Want {
        const char* path;
        uint32_t entries, bytes;
    } want[] = {{"\\", 4, 4097}, {"\\SUB\\", 3, 10}, {"\\SUB\\DEEP\\", 1, 1500000}, {"\\PUBLIC\\", 0, 0},
                {"\\SYSTEM\\", 0, 0}};
    ASSERT_EQ(dirsByPath.size(), std::size(want));
    for (const Want& w : want) {
        SCOPED_TRACE(w.path);
        ASSERT_TRUE(dirsByPath.count(w.path));
        const DirectoryRecord& d = dirsByPath[w.path];
        EXPECT_EQ(d.entries, w.entries);
        EXPECT_EQ(d.bytes, w.bytes);
        EXPECT_EQ(d.volumeId, volumes[0].id);
        EXPECT_EQ(d.scanTime, scanTime);
    }
    EXPECT_EQ(dirsByPath["\\"].time, scanTime) << "the root's time is the scan time";
    EXPECT_EQ(dirsByPath["\\SUB\\DEEP\\"].ownerId, joe->id) << "a later subdirectory has its owner's id";
    EXPECT_EQ(dirsByPath["\\SUB\\"].ownerId, joe->id);
    struct stat st;
    ASSERT_EQ(::stat((Sys() + "/SUB").c_str(), &st), 0);
    EXPECT_LE(std::abs(dirsByPath["\\SUB\\"].time - int32_t(st.st_mtime)), 2) << "the DOS time, to two seconds";
}

// The owners as without change watches (the scan above asks too few times to
// set them up), with the LAN's state and the drive table watched from the first look-up.
TEST_F(Scan, TheOwnersAreTheSameWithWatchesFromTheFirstLookUp) {
    dos::WatchFilesFrom(0);
    Tree();
    Map();
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
    }
    dos::WatchFilesFrom(dos::kAsksBeforeWatch);
    std::map<std::string, OwnerRecord> byName;
    for (const OwnerRecord& o : Owners()) byName[o.owner] = o;
    ASSERT_EQ(byName.size(), 2u);
    ASSERT_TRUE(byName.count("") && byName.count("JOE")) << "the volume's root has no entry, so no owner";
    EXPECT_EQ(byName[""].files, 0u);
    EXPECT_EQ(byName["JOE"].files, 4u);
    EXPECT_EQ(byName["JOE"].bytes, 4097u + 10u + 1500000u);
    for (const auto& [path, d] : ByPath()) EXPECT_EQ(d.ownerId, byName[path == "\\" ? "" : "JOE"].id) << path;
}

TEST_F(Scan, WithoutOwnerDetectionNoOwnerIsLookedUp) {
    Tree();
    Map();
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 0);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
    }
    EXPECT_TRUE(Owners().empty());
    for (const DirectoryRecord& d : Directories()) EXPECT_EQ(d.ownerId, 0u) << d.path;
}

TEST_F(Scan, TwoVolumesWithTheSameRootOwnerAndTheSamePaths) {
    Tree();
    ::mkdir((lan.Volume("fs1/vol1") + "/SUB").c_str(), 0755);
    Map("F:", "FS1/SYS:");
    Map("G:", "FS1/VOL1:");
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
        scan.ScanVolume("G:", "FS1", "FS1/VOL1:");
    }
    auto volumes = Volumes();
    ASSERT_EQ(volumes.size(), 2u);
    ASSERT_NE(volumes[0].id, volumes[1].id);
    size_t subs = 0;
    for (const DirectoryRecord& d : Directories())
        if (std::string(d.path) == "\\SUB\\") ++subs;
    EXPECT_EQ(subs, 2u) << "the same path on two volumes";
    std::map<std::string, std::vector<uint32_t>> volumesOf;
    for (const OwnerRecord& o : Owners()) volumesOf[o.owner].push_back(o.volumeId);
    for (auto& [owner, ids] : volumesOf) {
        SCOPED_TRACE(owner);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.size(), 2u) << "one record per volume";
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    }
}

TEST_F(Scan, CancelStopsTheWalkAndTheFlushStillMakesItsEvents) {
    Tree();
    Map();
    Thresholds({1, -1, 4, 0, 0, 0});  // every volume is over -1 percent
    SetEventPoster(Capture);
    struct Case {
        const char* name;
        int at;  // the pump call that cancels
        bool events;
    } cases[] = {{"in the walk", 6, false}, {"in the flush", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        State().cancel = 0;
        {
            VolumeScan scan(Dataset().c_str(), nullptr, 1);
            static int count, at;
            count = 0;
            at = c.at;
            SetPumpHook([] {
                if (at && ++count == at) State().cancel = 1;
            });
            scan.ScanVolume("F:", "FS1", "FS1/SYS:");
            if (c.at == 0) {
                EXPECT_EQ(scan.DirectoriesWalked(), 5u);
                SetPumpHook([] {
                    if (++count == 3) State().cancel = 1;  // the flush's second pump
                });
                count = 0;
            } else {
                EXPECT_LT(scan.DirectoriesWalked(), 5u);
            }
        }
        SetPumpHook(nullptr);
        EXPECT_EQ(g_events.size(), c.events ? 1u : 0u);
    }
}

TEST_F(Scan, ThresholdEvents) {
    SetEventPoster(Capture);
    struct Case {
        const char* name;
        DiskThresholds t;
        std::vector<std::pair<uint32_t, uint32_t>> volumes;  // used, total blocks
        std::vector<std::pair<uint32_t, int>> owners;        // bytes, volume index (-1 an unknown volume)
        std::vector<std::string> events;
    } cases[] = {
        {"80.9 percent is not over 80", {1, 80, 3, 0, 0, 0}, {{809, 1000}}, {}, {}},
        {"81 percent is", {1, 80, 3, 0, 0, 0}, {{810, 1000}}, {}, {"DISK_VOLUME_LIMIT 3 FS1/V0: has exceeded the threshold of 80 percent."}},
        {"no blocks, no event", {1, -5, 3, 0, 0, 0}, {{0, 0}}, {}, {}},
        {"owner at 5,999,999 bytes", {0, 0, 0, 1, 5, 7}, {{1, 2}}, {{5999999, 0}}, {}},
        {"owner at 6,000,000 bytes", {0, 0, 0, 1, 5, 7}, {{1, 2}}, {{6000000, 0}},
         {"DISK_OWNER_LIMIT 7 O0 has exceeded the threshold of 5 MBs on FS1/V0:."}},
        {"a negative threshold never fires", {0, 0, 0, 1, -1, 7}, {{1, 2}}, {{6000000, 0}}, {}},
        {"an owner on two volumes, each named", {0, 0, 0, 1, 0, 2}, {{1, 2}, {1, 2}}, {{2000000, 0}, {3000000, 1}},
         {"DISK_OWNER_LIMIT 2 O0 has exceeded the threshold of 0 MBs on FS1/V0:.",
          "DISK_OWNER_LIMIT 2 O1 has exceeded the threshold of 0 MBs on FS1/V1:."}},
        {"no volume record", {0, 0, 0, 1, 0, 2}, {}, {{2000000, -1}},
         {"DISK_OWNER_LIMIT 2 O0 has exceeded the threshold of 0 MBs on ."}},
        {"all zero", {0, 0, 0, 0, 0, 0}, {{999, 1000}}, {{6000000, 0}}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_events.clear();
        const std::string dataset = box.Files() + "/EV" + std::to_string(n++) + ".DSD";
        trevalintest::WriteDescriptor(dataset);
        auto made = Kuvdb({"create", dataset, "22", "24"});
        ASSERT_EQ(made.exitCode, 0) << made.err << made.out;
        Thresholds(c.t, dataset);
        {
            VolumeScan scan(dataset.c_str(), nullptr, 1);
            std::vector<uint32_t> ids;
            for (size_t i = 0; i < c.volumes.size(); ++i) {
                CachedVolume v;
                v.rec.scanTime = scan.ScanTime();
                std::strcpy(v.rec.server, "FS1");
                std::snprintf(v.rec.info.volumeName, sizeof v.rec.info.volumeName, "V%zu", i);
                v.rec.info.usedBlocks = c.volumes[i].first;
                v.rec.info.totalBlocks = c.volumes[i].second;
                scan.Put(v, 1);
                ids.push_back(v.rec.id);
            }
            for (size_t i = 0; i < c.owners.size(); ++i) {
                CachedOwner o;
                o.rec.scanTime = scan.ScanTime();
                std::snprintf(o.rec.owner, sizeof o.rec.owner, "O%zu", i);
                o.rec.bytes = c.owners[i].first;
                o.rec.volumeId = c.owners[i].second < 0 ? 999 : ids[size_t(c.owners[i].second)];
                scan.Owners().Put(o, 1);
            }
        }
        EXPECT_EQ(g_events, c.events);
    }
}

TEST_F(Scan, LaterRunsAreTestedAndEarlierOnesAreNot) {
    SetEventPoster(Capture);
    Thresholds({1, 50, 1, 0, 0, 0});
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        for (int32_t shift : {-100, 0, 100}) {
            CachedVolume v;
            v.rec.scanTime = scan.ScanTime() + shift;
            std::strcpy(v.rec.server, "FS1");
            std::snprintf(v.rec.info.volumeName, sizeof v.rec.info.volumeName, "T%d", shift + 100);
            v.rec.info.usedBlocks = 9;
            v.rec.info.totalBlocks = 10;
            scan.Put(v, 1);
        }
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"DISK_VOLUME_LIMIT 1 FS1/T100: has exceeded the threshold of 50 percent.",
                                                  "DISK_VOLUME_LIMIT 1 FS1/T200: has exceeded the threshold of 50 percent."}));
}

TEST_F(Scan, AnOwnerWrittenOutToMakeRoomKeepsItsWholeTotals) {
    OwnerCache cache(Dataset().c_str(), 2);
    auto put = [&](const char* name, uint32_t bytes) { return PutOwner(cache, name, bytes); };
    const uint32_t id = put("ANN", 10);
    put("ANN", 20);
    put("BOB", 1);
    put("CAT", 1);  // ANN goes out, stored with 30
    const uint32_t again = put("ANN", 5);
    cache.Flush(0);
    EXPECT_EQ(again, id) << "the stored record's id";
    std::map<std::string, std::pair<uint32_t, uint32_t>> totals;
    for (const OwnerRecord& o : Owners()) totals[o.owner] = {o.files, o.bytes};
    EXPECT_EQ(totals["ANN"], std::make_pair(3u, 35u));
    EXPECT_EQ(totals.size(), 3u);
}

TEST_F(Scan, TotalsStopAtTheirLargestValue) {
    // Three sparse files of 4 GiB and more: each is found as FFFFFFFFh bytes,
    // and the directory's and the owner's totals stay there.
    ::mkdir((Sys() + "/HUGE").c_str(), 0755);
    for (const char* name : {"/HUGE/A.IMG", "/HUGE/B.IMG", "/HUGE/C.IMG"}) {
        WriteFile(Sys() + name, 0);
        ASSERT_EQ(::truncate((Sys() + name).c_str(), (off_t(4) << 30) + 1), 0) << name;
    }
    WriteFile(Sys() + "/HUGE/D.TXT", 7);
    Map();
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
    }
    auto dirs = ByPath();
    ASSERT_TRUE(dirs.count("\\HUGE\\"));
    EXPECT_EQ(dirs["\\HUGE\\"].entries, 4u);
    EXPECT_EQ(dirs["\\HUGE\\"].bytes, 0xFFFFFFFFu);
    const OwnerRecord* joe = nullptr;
    auto owners = Owners();
    for (const OwnerRecord& o : owners)
        if (std::string(o.owner) == "JOE") joe = &o;
    ASSERT_NE(joe, nullptr);
    EXPECT_EQ(joe->files, 4u);
    EXPECT_EQ(joe->bytes, 0xFFFFFFFFu);
}

TEST_F(Scan, AnOwnerMetAgainAfterItWasWrittenOutSaturatesToo) {
    OwnerCache cache(Dataset().c_str(), 1);
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, uint32_t>>{
             {"ANN", 0xFFFFFFF0u}, {"BOB", 1}, {"ANN", 0x20}})
        PutOwner(cache, name, bytes);
    cache.Flush(0);
    std::map<std::string, uint32_t> totals;
    for (const OwnerRecord& o : Owners()) totals[o.owner] = o.bytes;
    EXPECT_EQ(totals["ANN"], 0xFFFFFFFFu);
}

// A DOS volume has no links: one is counted as an entry of its own and never walked.
TEST_F(Scan, LinksAreNotWalked) {
    const std::string outside = box.Dir() + "/outside";
    ::mkdir(outside.c_str(), 0755);
    WriteFile(outside + "/FAR.DAT", 300000);
    ::mkdir((Sys() + "/LOOP").c_str(), 0755);
    WriteFile(Sys() + "/LOOP/IN.DAT", 110);
    const std::vector<std::pair<std::string, std::string>> links = {
        {".", "SELF"}, {"..", "UP"}, {outside, "OUT"}, {outside + "/FAR.DAT", "FAR"}};
    size_t linkBytes = 0;
    for (const auto& [target, name] : links) {
        ASSERT_EQ(::symlink(target.c_str(), (Sys() + "/LOOP/" + name).c_str()), 0) << name;
        linkBytes += target.size();
    }
    Map();
    uint32_t dirsWalked;
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
        dirsWalked = scan.DirectoriesWalked();
    }
    EXPECT_EQ(dirsWalked, 4u) << "the root, PUBLIC, SYSTEM and LOOP";
    auto dirs = ByPath();
    EXPECT_EQ(dirs.size(), 4u);
    ASSERT_TRUE(dirs.count("\\LOOP\\"));
    EXPECT_EQ(dirs["\\LOOP\\"].entries, 5u) << "the file and the four links";
    EXPECT_EQ(dirs["\\LOOP\\"].bytes, 110u + linkBytes) << "each link with its own size";
    uint32_t files = 0, bytes = 0;
    for (const OwnerRecord& o : Owners()) {
        files += o.files;
        bytes += o.bytes;
    }
    EXPECT_EQ(files, 5u);
    EXPECT_EQ(bytes, 110u + linkBytes) << "nothing outside the volume";
}

TEST_F(Scan, StoreFindsOrInsertsAndWritesTheIdBack) {
    DirectoryCache dirs(Dataset().c_str(), 0);
    CachedDirectory d;
    d.rec.scanTime = 5;
    std::strcpy(d.rec.path, "\\X\\");
    d.rec.volumeId = 1;
    d.rec.entries = 2;
    EXPECT_EQ(dirs.Put(d, 0), 1);
    d.rec.entries = 7;
    EXPECT_EQ(dirs.Put(d, 0), 1) << "found: updated";
    auto all = Directories();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].entries, 7u);
    OwnerCache owners(Dataset().c_str(), 0);
    CachedOwner o;
    o.rec.scanTime = 5;
    o.rec.volumeId = 1;
    EXPECT_EQ(owners.Put(o, 0), 1) << "an empty owner name is written like any other";
    EXPECT_NE(o.rec.id, 0u);
    CachedOwner same = o;
    same.rec.id = 0;
    same.rec.files = 4;
    EXPECT_EQ(owners.Put(same, 0), 1);
    EXPECT_EQ(same.rec.id, o.rec.id);
    EXPECT_EQ(Owners().size(), 1u);
}

TEST_F(Scan, ACopyMovesARecordOnlyOnceTheDestinationHoldsIt) {
    const std::string other = box.Files() + "/OTHER.DSD";
    trevalintest::WriteDescriptor(other);
    ASSERT_EQ(Kuvdb({"create", other, "23"}).exitCode, 0);
    {
        DirectoryCache dirs(Dataset().c_str(), 0);
        for (const char* p : {"\\A\\", "\\B\\"}) {
            CachedDirectory d;
            d.rec.scanTime = 1;
            std::strcpy(d.rec.path, p);
            dirs.Put(d, 0);
        }
        DirectoryCache dest(other.c_str(), 0);
        CachedDirectory d;
        d.rec.scanTime = 1;
        std::strcpy(d.rec.path, "\\B\\");  // already there: its insert fails
        dest.Put(d, 0);
    }
    CopyRequest request{};
    std::strncpy(request.source, Dataset().c_str(), sizeof request.source - 1);
    std::strncpy(request.destination, other.c_str(), sizeof request.destination - 1);
    request.move = 1;
    {
        DirectoryFile source;
        EXPECT_EQ(CopyDirectoryFile(source, request), 1);
    }
    auto left = Directories();
    ASSERT_EQ(left.size(), 1u) << "the record the destination refused stays";
    EXPECT_STREQ(left[0].path, "\\B\\");
}

TEST_F(Scan, TheAgentsCreateMatchesTheCatalogue) {
    const std::string fresh = box.Files() + "/FRESH.DSD";
    trevalintest::WriteDescriptor(fresh);
    {
        VolumeFile v;
        DirectoryFile d;
        OwnerFile o;
        EXPECT_EQ(CreateVolumeFile(v, fresh.c_str()), 1);
        EXPECT_EQ(CreateDirectoryFile(d, fresh.c_str()), 1);
        EXPECT_EQ(CreateOwnerFile(o, fresh.c_str()), 1);
    }
    // The files' statistics (lengths, page size, keys and their segments) agree with kuvdb's files.
    using Open = int16_t (*)(RecordFile&, const char*);
    for (Open open : {Open(OpenVolumeFile), Open(OpenDirectoryFile), Open(OpenOwnerFile)}) {
        std::vector<uint8_t> stats[2];
        int i = 0;
        for (const std::string& d : {fresh, Dataset()}) {
            RecordFile f;
            ASSERT_EQ(open(f, d.c_str()), 1);
            stats[i].assign(kStatisticsSize, 0);
            uint16_t length = uint16_t(kStatisticsSize);
            uint8_t key[256] = {};
            ASSERT_EQ(f.Call(kOpStat, f.PositionBlock(), stats[i].data(), &length, key, 0, 0), 1);
            stats[i].resize(length);
            ++i;
        }
        EXPECT_EQ(stats[0], stats[1]);
    }
}

}  // namespace

namespace {

int g_maps = 0;
int16_t (*g_realMap)(const char*, const char*, const char*) = nullptr;
// The drive search's mapping works; the one for the scan of the first volume fails,
// while another mapping has put FS1/VOL1: on that letter.
int16_t SecondMapFails(const char* device, const char* path, const char* options) {
    if (++g_maps == 2) {
        g_realMap(device, "FS1/VOL1:", "");
        return 0;
    }
    return g_realMap(device, path, options);
}

TEST_F(Scan, AVolumeWhoseDriveCannotBeMappedIsLeftOut) {
    Tree();
    ::mkdir((lan.Volume("fs1/vol1") + "/ONLY").c_str(), 0755);
    ResetState();
    State().instance = win::RegisterProgramModule(&Module());
    ASSERT_EQ(AddVolumeEntry("FS1/SYS:"), 1);
    ASSERT_EQ(AddVolumeEntry("FS1/VOL1:"), 1);
    g_realMap = Net().NetMapDrive;
    g_maps = 0;
    Net().NetMapDrive = SecondMapFails;
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 0);
        ScanListedVolumes(scan);
    }
    Net().NetMapDrive = g_realMap;
    Net().NetUnmapDrive("D:");
    auto boxes = desktop.LogLines("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Unable to map FS1/SYS: to a drive letter."), std::string::npos) << boxes[0];
    auto volumes = Volumes();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_STREQ(volumes[0].info.volumeName, "VOL1");
}

}  // namespace

namespace {

// An owner name of 255 characters, as much as the call may write.
int16_t LongOwner(const char*, char* owner) {
    std::memset(owner, 'O', 255);
    owner[255] = '\0';
    return 1;
}

TEST_F(Scan, LongOwnersAndPathsAreCutTo127Characters) {
    std::string rel;
    for (int i = 0; i < 6; ++i) {
        rel += "/" + std::string(30, char('A' + i));
        ASSERT_EQ(::mkdir((Sys() + rel).c_str(), 0755), 0);
    }
    WriteFile(Sys() + rel + "/DEEP.TXT", 3);
    Map();
    auto real = Net().NetGetFileOwner;
    Net().NetGetFileOwner = LongOwner;
    {
        VolumeScan scan(Dataset().c_str(), nullptr, 1);
        scan.ScanVolume("F:", "FS1", "FS1/SYS:");
    }
    Net().NetGetFileOwner = real;
    auto owners = Owners();
    ASSERT_FALSE(owners.empty());
    for (const OwnerRecord& o : owners) {
        EXPECT_EQ(std::string(o.owner, strnlen(o.owner, sizeof o.owner)), std::string(127, 'O'));
        EXPECT_NE(o.volumeId, 0x4F4F4F4Fu) << "the field after the name is not overwritten";
    }
    size_t cut = 0;
    for (const DirectoryRecord& d : Directories()) {
        const size_t n = strnlen(d.path, sizeof d.path);
        EXPECT_LE(n, 127u);
        if (n == 127) ++cut;
    }
    EXPECT_EQ(cut, 1u) << "the two deepest directories' paths are cut to the same text: one record";
}

}  // namespace

namespace {

TEST_F(Scan, TwoCursorsOnOneOpenFileStepIndependently) {
    DirectoryCache dirs(Dataset().c_str(), 0);
    for (const char* p : {"\\A\\", "\\B\\", "\\C\\"}) {
        CachedDirectory d;
        d.rec.scanTime = 1;
        std::strcpy(d.rec.path, p);
        ASSERT_EQ(dirs.Put(d, 0), 1);
    }
    RecordCursor one(&dirs.File(), 0), two(&dirs.File(), 0);
    auto path = [](uint8_t* r) { return r ? std::string(reinterpret_cast<DirectoryRecord*>(r)->path) : "(none)"; };
    EXPECT_EQ(path(one.GetFirst()), "\\A\\");
    EXPECT_EQ(path(one.GetNext()), "\\B\\");
    EXPECT_EQ(path(two.GetFirst()), "\\A\\");
    EXPECT_EQ(path(one.GetNext()), "\\C\\") << "the other cursor's read does not move this one";
    EXPECT_EQ(path(two.GetNext()), "\\B\\");
    EXPECT_EQ(one.GetNext(), nullptr);
    EXPECT_EQ(dirs.File().LastStatus(), kStatusEndOfFile);
    EXPECT_EQ(two.RecordCount(), 3u);
}

}  // namespace
