// The null calls of the three network clients, linked in their place: each
// answers its client's "absent" code and leaves every output zero.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "netlib/vines/client.h"
#include "platform/net/lanman.h"
#include "platform/net/netware.h"
#include "platform/workstation/workstation.h"


namespace {

// Outputs of a call, filled with AAh before it.
struct Outputs {
    uint8_t a[1024], b[256], c[256], d[256];
    uint16_t w1, w2, w3, w4, w5, w6, w7;
    uint32_t l1;
    uint8_t b1, b2, b3, b4, b5;
    Outputs() { std::memset(this, 0xAA, sizeof *this); }
    bool Zero(size_t aBytes, size_t bBytes = 0, size_t cBytes = 0, size_t dBytes = 0) const {
        auto zero = [](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                if (p[i]) return false;
            return true;
        };
        return zero(a, aBytes) && zero(b, bBytes) && zero(c, cBytes) && zero(d, dBytes);
    }
};

TEST(NullCalls, Vines) {
    struct Case {
        const char* call;
        std::function<uint16_t(Outputs&)> run;
        std::function<bool(const Outputs&)> zero;
    } cases[] = {
        {"VinesOpenSession", [](Outputs& o) { return VinesOpenSession(nullptr, 1, 0, reinterpret_cast<VinesSession*>(o.a)); },
         [](const Outputs& o) { return o.Zero(sizeof(VinesSession)); }},
        {"VinesCloseSession", [](Outputs& o) {
             std::memset(o.a, 0, sizeof(VinesSession));
             reinterpret_cast<VinesSession*>(o.a)->open = 1;
             return VinesCloseSession(reinterpret_cast<VinesSession*>(o.a));
         },
         [](const Outputs& o) { return o.Zero(sizeof(VinesSession)); }},
        {"VinesGetMyName", [](Outputs& o) { return VinesGetMyName(reinterpret_cast<char*>(o.a), 256); },
         [](const Outputs& o) { return o.Zero(256); }},
        {"VinesGetServerAddress", [](Outputs& o) { return VinesGetServerAddress(o.a); }, [](const Outputs& o) { return o.Zero(16); }},
        {"VinesGetStationAddress", [](Outputs& o) { o.w1 = 8; return VinesGetStationAddress(o.a, &o.w1); },
         [](const Outputs& o) { return o.Zero(8) && o.w1 == 0; }},
        {"VinesServerNameFromAddress", [](Outputs& o) { o.w1 = 16; return VinesServerNameFromAddress(o.b, reinterpret_cast<char*>(o.a), &o.w1); },
         [](const Outputs& o) { return o.Zero(16) && o.w1 == 0; }},
        {"VinesResolveName", [](Outputs& o) { std::strcpy(reinterpret_cast<char*>(o.a), "ann"); return VinesResolveName(reinterpret_cast<char*>(o.a)); },
         [](const Outputs& o) { return o.Zero(64); }},
        {"VinesResolveItemName", [](Outputs& o) { o.w1 = 64; return VinesResolveItemName(nullptr, "ann", reinterpret_cast<char*>(o.a), &o.w1); },
         [](const Outputs& o) { return o.Zero(64) && o.w1 == 0; }},
        {"VinesResolveGroupName", [](Outputs& o) { o.w1 = 64; return VinesResolveGroupName(nullptr, "sales", reinterpret_cast<char*>(o.a), &o.w1); },
         [](const Outputs& o) { return o.Zero(64) && o.w1 == 0; }},
        {"VinesEnumItems", [](Outputs& o) { o.w1 = 7; return VinesEnumItems(nullptr, "*", 100, 0, nullptr, &o.w1, reinterpret_cast<VinesValue*>(o.a)); },
         [](const Outputs& o) { return o.Zero(sizeof(VinesValue)) && o.w1 == 0; }},
        {"VinesReadAttribute", [](Outputs& o) {
             o.w1 = 64;
             o.w2 = 256;
             return VinesReadAttribute(nullptr, 5, "ann", 300, reinterpret_cast<VinesValue*>(o.a), reinterpret_cast<char*>(o.b), &o.w1, o.c, &o.w2);
         },
         [](const Outputs& o) { return o.Zero(sizeof(VinesValue), 64, 256) && o.w1 == 0 && o.w2 == 0; }},
        {"VinesVerifyPassword", [](Outputs&) { return VinesVerifyPassword(nullptr, "ann", "annpw"); }, [](const Outputs&) { return true; }},
        {"VinesSendMessage", [](Outputs&) { return VinesSendMessage("ann", "hi"); }, [](const Outputs&) { return true; }},
        {"VinesListLogins", [](Outputs& o) { return VinesListLogins(nullptr, nullptr, "ann", reinterpret_cast<VinesLoginList*>(o.a)); },
         [](const Outputs& o) { return o.Zero(sizeof(VinesLoginList)); }},
    };
    static_assert(sizeof(VinesValue) <= 1024 && sizeof(VinesLoginList) <= 1024);
    for (const Case& c : cases) {
        Outputs o;
        EXPECT_EQ(c.run(o), kVinesNoSoftware) << c.call;
        EXPECT_TRUE(c.zero(o)) << c.call << ": its outputs zero";
    }
}

TEST(NullCalls, NetWare) {
    struct Case {
        const char* call;
        std::function<uint16_t(Outputs&)> run;
        std::function<bool(const Outputs&)> zero;
    } cases[] = {
        {"NwClientStartup", [](Outputs&) { return NwClientStartup(); }, [](const Outputs&) { return true; }},
        {"NWGetDefaultConnectionID", [](Outputs& o) { return NWGetDefaultConnectionID(&o.w1); }, [](const Outputs& o) { return o.w1 == 0; }},
        {"NWGetConnectionHandle", [](Outputs& o) { return NWGetConnectionHandle("FS1", 0, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.w1 == 0 && o.w2 == 0; }},
        {"NwConnectionNumber", [](Outputs& o) { return NwConnectionNumber(1, &o.w1); }, [](const Outputs& o) { return o.w1 == 0; }},
        {"NwConnectionInfo", [](Outputs& o) { return NwConnectionInfo(1, 1, reinterpret_cast<char*>(o.a), &o.w1, &o.l1, o.b); },
         [](const Outputs& o) { return o.Zero(kNwNameSize, 7) && o.w1 == 0 && o.l1 == 0; }},
        {"NwConnectionAddress", [](Outputs& o) { return NwConnectionAddress(1, 1, o.a); }, [](const Outputs& o) { return o.Zero(12); }},
        {"NwServerNameOfConnection", [](Outputs& o) { return NwServerNameOfConnection(1, reinterpret_cast<char*>(o.a)); },
         [](const Outputs& o) { return o.Zero(kNwNameSize); }},
        {"NWGetFileServerInformation", [](Outputs& o) {
             return NWGetFileServerInformation(1, reinterpret_cast<char*>(o.a), &o.b1, &o.b2, &o.b3, &o.w1, &o.w2, &o.w3, &o.w4, &o.b4, &o.b5);
         },
         [](const Outputs& o) {
             return o.Zero(kNwNameSize) && !o.b1 && !o.b2 && !o.b3 && !o.w1 && !o.w2 && !o.w3 && !o.w4 && !o.b4 && !o.b5;
         }},
        {"NwShellVersion", [](Outputs& o) { return NwShellVersion(&o.b1, &o.b2, &o.b3); },
         [](const Outputs& o) { return !o.b1 && !o.b2 && !o.b3; }},
        {"NWAttachToFileServer", [](Outputs& o) { return NWAttachToFileServer("FS1", 0, &o.w1); }, [](const Outputs& o) { return o.w1 == 0; }},
        {"NwLoginServer", [](Outputs&) { return NwLoginServer(1, "JOE", kNwUser, "SECRET"); }, [](const Outputs&) { return true; }},
        {"NwLogoutServer", [](Outputs&) { return NwLogoutServer(1); }, [](const Outputs&) { return true; }},
        {"NwDetachServer", [](Outputs&) { return NwDetachServer(1); }, [](const Outputs&) { return true; }},
        {"NwBinderyScanObjects", [](Outputs& o) {
             o.l1 = 0xFFFFFFFF;
             return NwBinderyScanObjects(1, "*", kNwUser, &o.l1, reinterpret_cast<char*>(o.a), &o.w1, &o.b1, &o.b2, &o.b3);
         },
         [](const Outputs& o) { return o.Zero(kNwNameSize) && !o.w1 && !o.b1 && !o.b2 && !o.b3; }},
        {"NwBinderyReadProperty", [](Outputs& o) { return NwBinderyReadProperty(1, "JOE", kNwUser, "GROUPS_I'M_IN", 1, o.a, &o.b1, &o.b2); },
         [](const Outputs& o) { return o.Zero(128) && !o.b1 && !o.b2; }},
        {"NwBinderyObjectName", [](Outputs& o) { return NwBinderyObjectName(1, 1, reinterpret_cast<char*>(o.a), &o.w1); },
         [](const Outputs& o) { return o.Zero(kNwNameSize) && !o.w1; }},
        {"NwBinderyObjectId", [](Outputs& o) { return NwBinderyObjectId(1, "JOE", kNwUser, &o.l1); }, [](const Outputs& o) { return !o.l1; }},
        {"NwObjectConnections", [](Outputs& o) { return NwObjectConnections(1, "JOE", kNwUser, &o.w1, reinterpret_cast<uint16_t*>(o.a), 50); },
         [](const Outputs& o) { return o.Zero(100) && !o.w1; }},
        {"NwCheckBinderyPassword", [](Outputs&) { return NwCheckBinderyPassword(1, "JOE", kNwUser, "SECRET"); }, [](const Outputs&) { return true; }},
        {"NwVolumeNameOf", [](Outputs& o) { return NwVolumeNameOf(1, 0, reinterpret_cast<char*>(o.a)); },
         [](const Outputs& o) { return o.Zero(kNwVolumeNameSize); }},
        {"NwSplitNetWarePath", [](Outputs& o) { return NwSplitNetWarePath("G:\\X", &o.w1, &o.b1, reinterpret_cast<char*>(o.a)); },
         [](const Outputs& o) { return o.Zero(kNwPathSize) && !o.w1 && !o.b1; }},
        {"NwRightsOfPath", [](Outputs& o) { return NwRightsOfPath(1, 0, "SYS:", &o.w1); }, [](const Outputs& o) { return !o.w1; }},
        {"NwTempDirHandle", [](Outputs& o) { return NwTempDirHandle(1, 0, "SYS:", &o.b1, &o.b2); }, [](const Outputs& o) { return !o.b1 && !o.b2; }},
        {"NwReleaseDirHandle", [](Outputs&) { return NwReleaseDirHandle(1, 1); }, [](const Outputs&) { return true; }},
        {"NwVolumeNumberOf", [](Outputs& o) { return NwVolumeNumberOf(1, "SYS", &o.w1); }, [](const Outputs& o) { return !o.w1; }},
        {"NwDirSpaceLimits", [](Outputs& o) { return NwDirSpaceLimits(1, 0, 0, reinterpret_cast<NwVolumeSpace*>(o.a)); },
         [](const Outputs& o) { return o.Zero(sizeof(NwVolumeSpace)); }},
        {"NwVolumeInfoOfHandle", [](Outputs& o) {
             return NwVolumeInfoOfHandle(1, 0, reinterpret_cast<char*>(o.a), &o.w1, &o.w2, &o.w3, &o.w4, &o.w5, &o.w6);
         },
         [](const Outputs& o) { return o.Zero(kNwVolumeNameSize) && !o.w1 && !o.w2 && !o.w3 && !o.w4 && !o.w5 && !o.w6; }},
        {"NwVolumeUsage", [](Outputs& o) { return NwVolumeUsage(1, 0, reinterpret_cast<NwVolumeUsageReply*>(o.a)); },
         [](const Outputs& o) { return o.Zero(sizeof(NwVolumeUsageReply)); }},
        {"NwScanFileEntries", [](Outputs& o) { return NwScanFileEntries(1, 0, "SYS:X", 0, o.b, reinterpret_cast<NwFileEntry*>(o.a), 0); },
         [](const Outputs& o) { return o.Zero(sizeof(NwFileEntry)); }},
        {"NwScanDirEntries", [](Outputs& o) { return NwScanDirEntries(1, 0, "SYS:X", o.b, reinterpret_cast<NwDirEntry*>(o.a), &o.l1); },
         [](const Outputs& o) { return o.Zero(sizeof(NwDirEntry)) && !o.l1; }},
        {"NwDriveState", [](Outputs& o) {
             return NwDriveState(7, 0, &o.w1, &o.w2, reinterpret_cast<char*>(o.a), reinterpret_cast<char*>(o.b), reinterpret_cast<char*>(o.c));
         },
         [](const Outputs& o) { return o.Zero(kNwRootPathSize, kNwRootPathSize, kNwPathSize) && !o.w1 && !o.w2; }},
        {"NwSplitServerPath", [](Outputs& o) {
             return NwSplitServerPath("FS1/SYS:X", reinterpret_cast<char*>(o.a), &o.w1, reinterpret_cast<char*>(o.b), reinterpret_cast<char*>(o.c));
         },
         [](const Outputs& o) { return o.Zero(kNwNameSize, kNwVolumeNameSize, kNwPathSize) && !o.w1; }},
        {"NwMapDriveBase", [](Outputs&) { return NwMapDriveBase(7, 1, 0, "SYS:", 0); }, [](const Outputs&) { return true; }},
        {"NWGetBroadcastMessage", [](Outputs& o) { return NWGetBroadcastMessage(1, reinterpret_cast<char*>(o.a)); },
         [](const Outputs& o) { return o.Zero(256); }},
        {"NwBroadcastToConnections", [](Outputs& o) {
             const uint16_t list[3] = {1, 2, 3};
             return NwBroadcastToConnections(1, "hi", 3, list, o.a);
         },
         // a status byte of 0 would say "sent"
         [](const Outputs& o) { return o.a[0] == kNwNotSent && o.a[1] == kNwNotSent && o.a[2] == kNwNotSent && o.a[3] == 0xAA; }},
    };
    for (const Case& c : cases) {
        Outputs o;
        EXPECT_EQ(c.run(o), kNwShellNotLoaded) << c.call;
        EXPECT_TRUE(c.zero(o)) << c.call << ": its outputs zero";
    }
}

TEST(NullCalls, LanManager) {
    struct Case {
        const char* call;
        std::function<int16_t(Outputs&)> run;
        std::function<bool(const Outputs&)> zero;
    } cases[] = {
        {"LanManGetWkstaInfo", [](Outputs& o) { return LanManGetWkstaInfo(nullptr, 1, o.a, 92, &o.w1); },
         [](const Outputs& o) { return o.Zero(92) && !o.w1; }},
        {"LanManGetUserGroups", [](Outputs& o) { return LanManGetUserGroups("\\\\S", "U", 0, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManEnumServers", [](Outputs& o) { return LanManEnumServers(nullptr, 0, o.a, 1024, &o.w1, &o.w2, 2, nullptr); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManEnumGroups", [](Outputs& o) { return LanManEnumGroups("\\\\S", 0, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManGetGroupUsers", [](Outputs& o) { return LanManGetGroupUsers("\\\\S", "G", 0, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManEnumUsers", [](Outputs& o) { return LanManEnumUsers("\\\\S", 0, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManEnumLogons", [](Outputs& o) { return LanManEnumLogons("\\\\S", 0, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManEnumShares", [](Outputs& o) { return LanManEnumShares("\\\\S", 1, o.a, 1024, &o.w1, &o.w2); },
         [](const Outputs& o) { return o.Zero(1024) && !o.w1 && !o.w2; }},
        {"LanManAddUse", [](Outputs& o) { return LanManAddUse(nullptr, 1, o.a, 26); }, [](const Outputs&) { return true; }},
        {"LanManSendMessage", [](Outputs&) { return LanManSendMessage(nullptr, "U", "hi", 3); }, [](const Outputs&) { return true; }},
        {"LanManGetServerInfo", [](Outputs& o) { return LanManGetServerInfo("\\\\S", 0, o.a, 100, &o.w1); },
         [](const Outputs& o) { return o.Zero(100) && !o.w1; }},
        {"LanManGetGroupInfo", [](Outputs& o) { return LanManGetGroupInfo("\\\\S", "G", 0, o.a, 100, &o.w1); },
         [](const Outputs& o) { return o.Zero(100) && !o.w1; }},
        {"LanManGetUserInfo", [](Outputs& o) { return LanManGetUserInfo("\\\\S", "U", 0, o.a, 100, &o.w1); },
         [](const Outputs& o) { return o.Zero(100) && !o.w1; }},
        {"LanManCheckPassword", [](Outputs& o) { return LanManCheckPassword(nullptr, 1, o.a, 50, 0, &o.w1); },
         [](const Outputs& o) { return !o.w1; }},
    };
    for (const Case& c : cases) {
        Outputs o;
        EXPECT_EQ(c.run(o), kLanManNotStarted) << c.call;
        EXPECT_TRUE(c.zero(o)) << c.call << ": its outputs zero";
    }
    LanManCountryInit();  // no value, nothing done
}

}  // namespace
