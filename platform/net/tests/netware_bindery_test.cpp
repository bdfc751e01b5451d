// The NetWare client's bindery calls and broadcasts over the simulated LAN.
#include <cstring>
#include <vector>

#include "platform/net/tests/nw_fixture.h"

namespace {

class Bindery : public NwTest {
protected:
    // Every object a scan of that type and pattern gives, in order.
    std::vector<std::string> Scan(uint16_t type, const char* pattern = "*") {
        std::vector<std::string> out;
        uint32_t last = 0xFFFFFFFF;
        char name[48];
        uint16_t got = 0;
        uint16_t code;
        while ((code = NwBinderyScanObjects(Default(), pattern, type, &last, name, &got, nullptr, nullptr, nullptr)) == 0)
            out.push_back(name);
        EXPECT_EQ(code, kNwNoSuchObject);
        return out;
    }
    // The ids of a set property, segment by segment.
    std::vector<std::vector<uint32_t>> Segments(const char* object, uint16_t type, const char* property) {
        std::vector<std::vector<uint32_t>> out;
        uint8_t more = 0xFF;
        for (uint8_t seg = 1; more; ++seg) {
            uint8_t data[128];
            if (NwBinderyReadProperty(Default(), object, type, property, seg, data, &more, nullptr) != 0) break;
            std::vector<uint32_t> ids;
            for (int k = 0; k < 32; ++k) {
                uint32_t id;
                std::memcpy(&id, data + 4 * k, 4);
                if (id) ids.push_back(id);
            }
            out.push_back(ids);
        }
        return out;
    }
};

TEST_F(Bindery, ScansByTypeAndPatternInTheBinderysOrder) {
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    EXPECT_EQ(Scan(kNwUser), (std::vector<std::string>{"SUPERVISOR", "JOE", "ANN", "BOB"}));
    EXPECT_EQ(Scan(kNwGroup), (std::vector<std::string>{"EVERYONE", "STAFF", "ADMIN"}));
    EXPECT_EQ(Scan(kNwFileServer), (std::vector<std::string>{"FS1", "FS2", "FS3"}));
    EXPECT_EQ(Scan(0x0700), std::vector<std::string>{"PS1"});
    EXPECT_EQ(Scan(kNwAnyType, "?S*").size(), 4u);  // FS1 FS2 FS3 PS1
    EXPECT_EQ(Scan(kNwUser, "a*"), std::vector<std::string>{"ANN"});
    EXPECT_EQ(Scan(kNwUser, "JOE"), std::vector<std::string>{"JOE"});
    uint32_t last = 0x12345678;
    char name[48];
    EXPECT_EQ(NwBinderyScanObjects(Default(), "*", kNwUser, &last, name, nullptr, nullptr, nullptr, nullptr),
              kNwNoSuchObject) << "an id the bindery does not hold";
}

TEST_F(Bindery, SetPropertiesComeIn32IdSegments) {
    // A user in 40 groups, and a group of 40 members.
    auto& objects = lan.doc["servers"][0]["objects"];
    std::vector<std::string> groups;
    for (int g = 0; g < 40; ++g) {
        std::string name = "G" + std::to_string(g);
        objects.push_back({{"id", 0x03000000 + g}, {"name", name}, {"type", "group"}});
        groups.push_back(name);
    }
    objects.push_back({{"id", 0x05000000}, {"name", "MANY"}, {"type", "user"}, {"groups", groups}});
    // G0: MANY and U0 to U38 (40); G1: MANY and U0 to U30 (32).
    for (int u = 0; u < 39; ++u) {
        nlohmann::json in = u <= 30 ? nlohmann::json{"G0", "G1"} : nlohmann::json{"G0"};
        objects.push_back({{"id", 0x06000000 + u}, {"name", "U" + std::to_string(u)}, {"type", "user"}, {"groups", in}});
    }
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    auto segs = Segments("MANY", kNwUser, "GROUPS_I'M_IN");
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].size(), 32u);
    EXPECT_EQ(segs[1].size(), 8u);
    EXPECT_EQ(segs[0][0], 0x03000000u);
    EXPECT_EQ(segs[1][7], 0x03000000u + 39);
    auto members = Segments("g0", kNwGroup, "GROUP_MEMBERS");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0][0], 0x05000000u);
    EXPECT_EQ(members[1].size(), 8u);
    // Exactly 32: one segment, no more.
    auto exact = Segments("G1", kNwGroup, "GROUP_MEMBERS");
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].size(), 32u);
    uint8_t more = 0;
    uint8_t seg[128];
    ASSERT_EQ(NwBinderyReadProperty(Default(), "G1", kNwGroup, "GROUP_MEMBERS", 1, seg, &more, nullptr), 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(Segments("STAFF", kNwGroup, "GROUP_MEMBERS"),
              (std::vector<std::vector<uint32_t>>{{kuvtest::Lan::kJoe, kuvtest::Lan::kAnn}}));
    // A user in no group has the property, empty.
    EXPECT_EQ(Segments("SUPERVISOR", kNwUser, "GROUPS_I'M_IN"), (std::vector<std::vector<uint32_t>>{{}}));
    uint8_t data[128];
    EXPECT_EQ(NwBinderyReadProperty(Default(), "STAFF", kNwGroup, "GROUP_MEMBERS", 2, data, &more, nullptr),
              kNwNoSuchSegment);
    EXPECT_EQ(NwBinderyReadProperty(Default(), "STAFF", kNwGroup, "GROUPS_I'M_IN", 1, data, &more, nullptr),
              kNwNoSuchProperty);
    EXPECT_EQ(NwBinderyReadProperty(Default(), "NOBODY", kNwUser, "GROUPS_I'M_IN", 1, data, &more, nullptr),
              kNwNoSuchObject);
}

TEST_F(Bindery, NamesIdsAndConnections) {
    ASSERT_EQ(Workstation(kNodeB, "JOE"), 0);
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    char name[48];
    uint16_t type = 0;
    ASSERT_EQ(NwBinderyObjectName(Default(), kuvtest::Lan::kStaff, name, &type), 0);
    EXPECT_STREQ(name, "STAFF");
    EXPECT_EQ(type, kNwGroup);
    EXPECT_EQ(NwBinderyObjectName(Default(), 0x0BADBEEF, name, &type), kNwNoSuchObject);
    uint32_t id = 0;
    ASSERT_EQ(NwBinderyObjectId(Default(), "ann", kNwUser, &id), 0);
    EXPECT_EQ(id, kuvtest::Lan::kAnn);
    EXPECT_EQ(NwBinderyObjectId(Default(), "ANN", kNwGroup, &id), kNwNoSuchObject);
    uint16_t count = 0, list[50];
    ASSERT_EQ(NwObjectConnections(Default(), "JOE", kNwUser, &count, list, 50), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    ASSERT_EQ(NwObjectConnections(Default(), "JOE", kNwUser, &count, list, 1), 0);
    EXPECT_EQ(count, 1) << "room for one";
    ASSERT_EQ(NwObjectConnections(Default(), "ANN", kNwUser, &count, list, 50), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(NwObjectConnections(Default(), "NOBODY", kNwUser, &count, list, 50), kNwNoSuchObject);
}

TEST_F(Bindery, VolumeNumbers) {
    lan.doc["servers"][0]["volumes"][1]["number"] = 3;  // 1 and 2 hold no volume
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);
    std::vector<std::string> names;
    for (uint16_t n = 0;; ++n) {
        char name[16] = "#";
        uint16_t code = NwVolumeNameOf(Default(), n, name);
        if (code == kNwFailure) break;
        ASSERT_EQ(code, 0);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SYS", "", "", "VOL1"}));
    uint16_t number = 0;
    ASSERT_EQ(NwVolumeNumberOf(Default(), "vol1", &number), 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(NwVolumeNumberOf(Default(), "DATA", &number), kNwVolumeUnknown);
}

TEST_F(Bindery, BroadcastsReachTheQueuesOfOtherStations) {
    ASSERT_EQ(Workstation(kNodeB, "ANN"), 0);  // connection 1
    ASSERT_EQ(Workstation(kNodeA, "JOE"), 0);  // connection 2
    const uint16_t list[] = {1, 2, 7, 0, 300};
    uint8_t status[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(NwBroadcastToConnections(Default(), "From JOE[2]: hello", 5, list, status), 0);
    EXPECT_EQ(std::vector<uint8_t>(status, status + 5),
              (std::vector<uint8_t>{kNwSent, kNwSent, kNwInvalid, kNwInvalid, kNwInvalid}));
    char text[256] = "#";
    ASSERT_EQ(NWGetBroadcastMessage(Default(), text), 0);
    EXPECT_STREQ(text, "From JOE[2]: hello");
    ASSERT_EQ(NWGetBroadcastMessage(Default(), text), 0);
    EXPECT_STREQ(text, "") << "taken";
    // The queue of connection 1 holds four; the fifth is rejected.
    for (int i = 2; i <= 5; ++i) {
        std::string m = "m" + std::to_string(i);
        ASSERT_EQ(NwBroadcastToConnections(Default(), m.c_str(), 1, list, status), 0);
        EXPECT_EQ(status[0], i <= 4 ? kNwSent : kNwRejected) << i;
    }
    ASSERT_EQ(Workstation(kNodeB, "ANN"), 0);
    for (const char* want : {"From JOE[2]: hello", "m2", "m3", "m4", ""}) {
        ASSERT_EQ(NWGetBroadcastMessage(Default(), text), 0);
        EXPECT_STREQ(text, want);
    }
    EXPECT_EQ(NWGetBroadcastMessage(5, text), kNwInvalidConnection);
}

}  // namespace
