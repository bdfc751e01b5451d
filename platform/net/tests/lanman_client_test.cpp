// The LAN Manager client over the simulated LAN: the workstation's record,
// the domain's accounts, servers, logons and shares in fixed-size entries,
// redirections in the DOS drive table, messages, passwords, what the start
// says, and injected failures.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/net/lanman.h"
#include "platform/net/tests/lan_fixture.h"
#include "platform/testing/lanman.h"

namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

class LanMan : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        kuvtest::AddLanManDomain(lan);
        Workstation("WS1", "JOE");
    }
    // Becomes that workstation, as a new program would; its first call records its logon.
    void Workstation(const std::string& computer, const std::string& user, const std::string& server = "SRV1",
                     const std::string& extra = "") {
        lan.Write();
        lan::ForgetLan();
        ws::LoadProfileText(kuvtest::LanManProfile(lan, computer, user, server, extra));
        LanManCountryInit();
    }
    json State() {
        json doc;
        EXPECT_TRUE(lan::ReadState(*lan::CurrentLan(), "lanman", doc));
        return doc;
    }
    // The names of an enumeration of fixed entries, "(status)" in front when it is not 0.
    template <class Call>
    Names Enum(size_t entrySize, uint16_t size, Call call, uint16_t* totalOut = nullptr) {
        std::vector<char> buffer(size ? size : 1, '#');
        uint16_t read = 0xEEEE, total = 0xEEEE;
        int16_t status = call(buffer.data(), size, &read, &total);
        Names out;
        if (status) out.push_back("(" + std::to_string(status) + ")");
        if (status == 0 || status == kLanManMoreData) {
            EXPECT_LE(read * entrySize, size);
            for (uint16_t i = 0; i < read; ++i) {
                const char* entry = buffer.data() + i * entrySize;
                EXPECT_LT(::strnlen(entry, entrySize), entrySize) << "NUL-ended within its entry";
                out.push_back(entry);
            }
            if (totalOut) *totalOut = total;
        }
        return out;
    }
    int16_t AddUse(const char* device, const char* remote, uint16_t type, uint16_t size = sizeof(LanManUseInfo1)) {
        LanManUseInfo1 use{};
        std::snprintf(use.local, sizeof use.local, "%s", device);
        use.remote = remote;
        use.assignmentType = type;
        return LanManAddUse(nullptr, 1, &use, size);
    }
    int Dos(uint16_t ax, const char* text) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s", text);
        dos::Regs r;
        r.ax = ax;
        r.ptr = buffer;
        dos::Int86(0x21, r);
        return r.carry ? r.ax : 0;
    }
    int16_t Password(const char* user, const char* password, uint16_t size = 50) {
        LanManPasswordRequest r{};
        std::snprintf(r.user, sizeof r.user, "%s", user);
        std::snprintf(r.password, sizeof r.password, "%s", password);
        uint16_t code = 0xEEEE;
        int16_t status = LanManCheckPassword(nullptr, 1, &r, size, 0, &code);
        if (status == 0) {
            EXPECT_EQ(code, 0);
        }
        return status;
    }
    int16_t Send(const char* recipient, const std::string& text) {
        return LanManSendMessage(nullptr, recipient, text.c_str(), uint16_t(text.size() + 1));
    }
};

TEST_F(LanMan, TheWorkstationsRecord) {
    alignas(8) char buffer[200];
    std::memset(buffer, '#', sizeof buffer);
    uint16_t needed = 0;
    ASSERT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, sizeof buffer, &needed), 0);
    auto* w = reinterpret_cast<LanManWkstaInfo1*>(buffer);
    EXPECT_STREQ(w->computerName, "WS1");
    EXPECT_STREQ(w->userName, "JOE");
    EXPECT_STREQ(w->logonServer, "SRV1");
    for (const char* text : {w->computerName, w->userName, w->logonServer}) {
        EXPECT_GE(text, buffer + sizeof *w);
        EXPECT_LT(text, buffer + sizeof buffer) << "the texts are in the buffer";
    }
    EXPECT_EQ(needed, 92) << "the profile's answer size when the record is smaller";
    // A record longer than the answer size, and a buffer one byte short of it.
    Workstation("WORKSTATION-001", "A-USER-NAME-OF-20-CH", "SERVER-NAME-015", "[network]\nlanman_info=0\n");
    needed = 0;
    EXPECT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, 20, &needed), kLanManMoreData);
    const uint16_t want = uint16_t(sizeof(LanManWkstaInfo1) + 16 + 21 + 16);
    EXPECT_EQ(needed, want);
    EXPECT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, uint16_t(want - 1), &needed), kLanManMoreData);
    ASSERT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, want, &needed), 0);
    EXPECT_STREQ(w->logonServer, "SERVER-NAME-015");
    // Nobody logged on, no server.
    Workstation("WS2", "", "");
    ASSERT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, sizeof buffer, &needed), 0);
    EXPECT_STREQ(w->userName, "");
    EXPECT_STREQ(w->logonServer, "");
    // What is refused.
    EXPECT_EQ(LanManGetWkstaInfo(nullptr, 0, buffer, sizeof buffer, &needed), kLanManInvalidLevel);
    EXPECT_EQ(LanManGetWkstaInfo("\\\\SRV1", 1, buffer, sizeof buffer, &needed), kLanManNotSupported);
    ws::LoadProfileText("[network]\nlanman=0\n");
    EXPECT_EQ(LanManGetWkstaInfo(nullptr, 1, buffer, sizeof buffer, &needed), kLanManNotStarted);
    EXPECT_EQ(LanManEnumUsers("\\\\SRV1", 0, buffer, sizeof buffer, &needed, &needed), kLanManNotStarted);
}

// The enumeration calls with all but the buffer, its size and the counts given.
using Call = std::function<int16_t(void*, uint16_t, uint16_t*, uint16_t*)>;
Call Servers(uint32_t type, const char* domain) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
        return LanManEnumServers(nullptr, 0, b, s, r, t, type, domain);
    };
}
Call Groups(const char* server, int16_t level = 0) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumGroups(server, level, b, s, r, t); };
}
Call Users(const char* server) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumUsers(server, 0, b, s, r, t); };
}
Call UserGroups(const char* server, const char* user) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
        return LanManGetUserGroups(server, user, 0, b, s, r, t);
    };
}
Call GroupUsers(const char* server, const char* group) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) {
        return LanManGetGroupUsers(server, group, 0, b, s, r, t);
    };
}
Call Logons(const char* server) {
    return [=](void* b, uint16_t s, uint16_t* r, uint16_t* t) { return LanManEnumLogons(server, 0, b, s, r, t); };
}

TEST_F(LanMan, EnumerationsOfTheDomain) {
    Workstation("WS2", "ANN");
    const Names groups{"ADMINS", "USERS", "GUESTS", "STAFF", "SALES"};
    struct Case {
        const char* what;
        size_t entry;
        Call call;
        Names want;
    } cases[] = {
        {"servers", 16, Servers(kLanManServerType, nullptr), {"SRV1", "SRV2"}},
        {"servers of every type", 16, Servers(0xFFFFFFFF, "office"), {"SRV1", "SRV2"}},
        {"workstations only", 16, Servers(1, nullptr), {}},
        {"another domain", 16, Servers(kLanManServerType, "OTHER"), {}},
        {"groups", 21, Groups("\\\\SRV1"), groups},
        {"the groups of SRV2: the domain's", 21, Groups("\\\\srv2"), groups},
        {"users", 21, Users("\\\\SRV1"), {"ADMIN", "JOE", "ANN", "BOB", "GUEST"}},
        {"a user's groups", 21, UserGroups("\\\\SRV1", "ann"), {"USERS", "STAFF", "SALES"}},
        {"a group's users", 21, GroupUsers("\\\\SRV1", "staff"), {"JOE", "ANN"}},
        {"a special group's users", 21, GroupUsers("\\\\SRV1", "USERS"), {"ADMIN", "JOE", "ANN", "BOB"}},
        {"logons, in the order made", 22, Logons("\\\\SRV1"), {"JOE", "ANN"}},
        {"unknown user", 21, UserGroups("\\\\SRV1", "JO"), {"(2221)"}},
        {"no group", 21, GroupUsers("\\\\SRV1", nullptr), {"(2220)"}},
        {"unknown server", 21, Users("\\\\FS1"), {"(53)"}},
        {"a name without its backslashes", 21, Users("SRV1"), {"(2351)"}},
        {"one backslash", 21, Users("\\SRV1"), {"(2351)"}},
        {"this workstation", 21, Users(nullptr), {"(2114)"}},
        {"level 1", 21, Groups("\\\\SRV1", 1), {"(124)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Enum(c.entry, 1024, c.call), c.want) << c.what;

    // Only whole entries are written: the read and total counts of buffers too small.
    Call users = Users("\\\\SRV1");
    uint16_t total = 0;
    EXPECT_EQ(Enum(21, 21 * 5, users, &total), (Names{"ADMIN", "JOE", "ANN", "BOB", "GUEST"}));
    EXPECT_EQ(total, 5);
    EXPECT_EQ(Enum(21, 21 * 5 - 1, users, &total), (Names{"(234)", "ADMIN", "JOE", "ANN", "BOB"}));
    EXPECT_EQ(total, 5);
    EXPECT_EQ(Enum(21, 20, users, &total), (Names{"(234)"}));
    EXPECT_EQ(total, 5);
}

TEST_F(LanMan, OneObjectsInformation) {
    char buffer[64];
    uint16_t needed = 0;
    struct Case {
        const char* what;
        std::function<int16_t(uint16_t)> call;  // with the buffer's size
        int16_t want;
        const char* name;
    } cases[] = {
        {"server", [&](uint16_t s) { return LanManGetServerInfo("\\\\srv2", 0, buffer, s, &needed); }, 0, "SRV2"},
        {"group", [&](uint16_t s) { return LanManGetGroupInfo("\\\\SRV1", "staff", 0, buffer, s, &needed); }, 0, "STAFF"},
        {"special group", [&](uint16_t s) { return LanManGetGroupInfo("\\\\SRV1", "guests", 0, buffer, s, &needed); },
         kLanManSpecialGroup, nullptr},
        {"user", [&](uint16_t s) { return LanManGetUserInfo("\\\\SRV2", "bob", 0, buffer, s, &needed); }, 0, "BOB"},
        {"no server", [&](uint16_t s) { return LanManGetServerInfo("\\\\SRV3", 0, buffer, s, &needed); }, 53, nullptr},
        {"no group", [&](uint16_t s) { return LanManGetGroupInfo("\\\\SRV1", "JOE", 0, buffer, s, &needed); }, 2220,
         nullptr},
        {"no user", [&](uint16_t s) { return LanManGetUserInfo("\\\\SRV1", "STAFF", 0, buffer, s, &needed); }, 2221,
         nullptr},
        {"level 1", [&](uint16_t s) { return LanManGetUserInfo("\\\\SRV1", "JOE", 1, buffer, s, &needed); }, 124,
         nullptr},
    };
    for (const Case& c : cases) {
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.call(sizeof buffer), c.want) << c.what;
        if (c.name) {
            EXPECT_STREQ(buffer, c.name) << c.what;
        }
    }
    EXPECT_EQ(LanManGetServerInfo("\\\\SRV1", 0, buffer, 15, &needed), kLanManBufferTooSmall);
    EXPECT_EQ(needed, 16);
    EXPECT_EQ(LanManGetUserInfo("\\\\SRV1", "JOE", 0, buffer, 20, &needed), kLanManBufferTooSmall);
    EXPECT_EQ(needed, 21);
}

TEST_F(LanMan, LogonsAreSharedByTheWorkstationsOfTheLan) {
    auto logons = [&] {
        char buffer[512];
        uint16_t read = 0, total = 0;
        EXPECT_EQ(LanManEnumLogons("\\\\SRV2", 0, buffer, sizeof buffer, &read, &total), 0);
        Names out;
        for (uint16_t i = 0; i < read; ++i) out.push_back(buffer + 22 * i);
        return out;
    };
    EXPECT_EQ(logons(), Names{"JOE"});
    Workstation("WS2", "ANN");
    Workstation("WS3", "joe", "SRV2");
    EXPECT_EQ(logons(), (Names{"JOE", "ANN"})) << "a user logged on at two workstations is there once";
    EXPECT_EQ(State()["logons"],
              json::parse(R"([{"computer":"WS1","user":"JOE","server":"SRV1"},
                              {"computer":"WS2","user":"ANN","server":"SRV1"},
                              {"computer":"WS3","user":"joe","server":"SRV2"}])"));
    // WS1 logs on as BOB, WS2 logs off, WS3 logs on as a user the domain does not know.
    Workstation("WS1", "BOB");
    Workstation("WS2", "");
    testing::internal::CaptureStderr();
    Workstation("WS3", "NOBODY");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kuv: workstation profile (text): [lanman] user NOBODY is not a user of the LAN Manager domain OFFICE of " +
                  lan.Path() + "\n");
    EXPECT_EQ(logons(), Names{"BOB"});
    // Starting again as the same workstation changes nothing and says nothing.
    testing::internal::CaptureStderr();
    LanManCountryInit();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LanMan, WhatTheStartSays) {
    struct Case {
        const char* what;
        std::string profile;
        std::function<void(kuvtest::Lan&)> change;
        std::string says;
    } cases[] = {
        {"a name too long", kuvtest::LanManProfile(lan, "WORKSTATION-0001", "JOE"), nullptr,
         "kuv: workstation profile (text): [lanman] computer: \"WORKSTATION-0001\" is longer than 15 characters\n"},
        {"an unknown logon server", kuvtest::LanManProfile(lan, "WS1", "JOE", "SRV9"), nullptr,
         "kuv: workstation profile (text): [lanman] server SRV9 is not a server of the LAN Manager domain OFFICE of " +
             lan.Path() + "\n"},
        {"a user without a computer name", kuvtest::LanManProfile(lan, "", "JOE"), nullptr,
         "kuv: workstation profile (text): [lanman] computer is missing: the workstation's logon needs its computer "
         "name\n"},
        {"a description that cannot be used", kuvtest::LanManProfile(lan, "WS1", "JOE"),
         [](kuvtest::Lan& l) { l.doc["lanman"]["users"][1]["password"] = "SECRET"; },
         "kuv: LAN description " + lan.Path() + ": lanman: user JOE: password: it is not a crypt(3) password hash"},
        {"no description: nothing to say", "[network]\nlanman=1\n[lanman]\ncomputer=WS1\nuser=JOE\n", nullptr, ""},
        {"no domain: nothing to say", kuvtest::LanManProfile(lan, "WS1", "JOE"),
         [](kuvtest::Lan& l) { l.doc.erase("lanman"); }, ""},
    };
    for (const Case& c : cases) {
        lan = kuvtest::Lan(dir + "/lan");
        kuvtest::AddLanManDomain(lan);
        if (c.change) c.change(lan);
        lan.Write();
        lan::ForgetLan();
        ws::LoadProfileText(c.profile);
        testing::internal::CaptureStderr();
        LanManCountryInit();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.substr(0, c.says.size()), c.says) << c.what;
        EXPECT_EQ(said.empty(), c.says.empty()) << c.what << ": " << said;
    }
}

TEST_F(LanMan, SharesWithTheirRemarks) {
    char buffer[512];
    uint16_t read = 0, total = 0;
    ASSERT_EQ(LanManEnumShares("\\\\SRV1", 1, buffer, sizeof buffer, &read, &total), 0);
    ASSERT_EQ(read, 7);
    EXPECT_EQ(total, 7);
    const auto* e = reinterpret_cast<const LanManShareInfo1*>(buffer);
    struct Want {
        const char* name;
        uint16_t type;
        const char* remark;
    } want[] = {{"APPS", 0, "Applications"}, {"DATA", 0, ""},   {"ADMIN$", 0, "Remote admin"}, {"C$", 0, "Default share"},
                {"AB$", 0, ""},              {"IPC$", 3, "Remote IPC"}, {"LASER", 1, "Laser printer"}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(e[i].name, want[i].name);
        EXPECT_EQ(e[i].type, want[i].type) << want[i].name;
        EXPECT_STREQ(LanManText(buffer, e[i].remark), want[i].remark);
        if (e[i].remark) {
            EXPECT_GE(e[i].remark, 7 * sizeof(LanManShareInfo1)) << "after the entries";
        }
    }
    // A buffer for the first entry and its remark only.
    ASSERT_EQ(LanManEnumShares("\\\\SRV1", 1, buffer, 20 + 13, &read, &total), kLanManMoreData);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(total, 7);
    EXPECT_STREQ(LanManText(buffer, e[0].remark), "Applications");
    EXPECT_EQ(LanManEnumShares("\\\\SRV1", 1, buffer, 20 + 12, &read, &total), kLanManMoreData);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(LanManEnumShares("\\\\SRV1", 0, buffer, sizeof buffer, &read, &total), kLanManInvalidLevel);
    EXPECT_EQ(LanManEnumShares("\\\\NONE", 1, buffer, sizeof buffer, &read, &total), kLanManNoSuchServer);
}

TEST_F(LanMan, AUseIsARedirectionOfTheDosDriveTable) {
    struct Case {
        const char* device;
        const char* remote;
        uint16_t type;
        int16_t want;
    } cases[] = {
        {"G:", "\\\\SRV1\\APPS", 0, 0},
        {"g:", "\\\\SRV1\\DATA", 0, kLanManAlreadyAssigned},
        {"LPT1", "\\\\srv1\\laser", 1, 0},
        {"H:", "\\\\SRV1\\LASER", 0, kLanManNoSuchShare},  // a printer share for a drive
        {"LPT2", "\\\\SRV1\\APPS", 1, kLanManNoSuchShare},
        {"H:", "\\\\SRV1\\IPC$", 0, kLanManNoSuchShare},
        {"H:", "\\\\SRV1\\NONE", 0, kLanManNoSuchShare},
        {"H:", "\\\\SRV1\\APPS\\DIST", 0, kLanManNoSuchShare},  // the share alone
        {"H:", "\\\\SRV1\\", 0, kLanManNoSuchShare},
        {"H:", "\\\\SRV1", 0, kLanManNoSuchShare},
        {"H:", "SRV1\\APPS", 0, kLanManNoSuchShare},
        {"H:", "\\\\FS1\\SYS", 0, kLanManNoSuchServer},
        {"H:", nullptr, 0, kLanManInvalidParameter},
        {"LPT2", "\\\\SRV1\\LASER", 0, kLanManBadDevice},  // a printer as a disk
        {"H:", "\\\\SRV1\\APPS", 1, kLanManBadDevice},
        {"HH", "\\\\SRV1\\APPS", 0, kLanManBadDevice},
        {"LPT0", "\\\\SRV1\\LASER", 1, kLanManBadDevice},
        {"H:", "\\\\SRV1\\APPS", 2, kLanManBadDevice},
        {"C:", "\\\\SRV1\\APPS", 0, kLanManAlreadyAssigned},  // a local drive
        {"H:", "\\\\SRV2\\PUB", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddUse(c.device, c.remote, c.type), c.want) << c.device << " " << (c.remote ? c.remote : "");
    EXPECT_EQ(AddUse("I:", "\\\\SRV1\\APPS", 0, sizeof(LanManUseInfo1) - 1), kLanManInvalidParameter);
    LanManUseInfo1 use{};
    std::strcpy(use.local, "I:");
    use.remote = "\\\\SRV1\\APPS";
    EXPECT_EQ(LanManAddUse("\\\\SRV1", 1, &use, sizeof use), kLanManNotSupported);
    EXPECT_EQ(LanManAddUse(nullptr, 0, &use, sizeof use), kLanManInvalidLevel);

    // 5F02h lists them in the order made.
    Names listed;
    for (uint16_t i = 0;; ++i) {
        char local[16] = {}, network[128] = {};
        dos::Regs r;
        r.ax = 0x5F02;
        r.bx = i;
        r.ptr = local;
        r.ptr2 = network;
        dos::Int86(0x21, r);
        if (r.carry) {
            EXPECT_EQ(r.ax, 18);
            break;
        }
        listed.push_back(std::string(local) + " " + network + " " + std::to_string(r.bl()));
    }
    EXPECT_EQ(listed, (Names{"G: \\\\SRV1\\APPS 4", "LPT1 \\\\srv1\\laser 3", "H: \\\\SRV2\\PUB 4"}));
    // Paths on G: are below the share's host directory; chdir and the free space work there.
    const std::string apps = kuvtest::LanManShare(lan, "srv1/apps");
    EXPECT_EQ(dos::DriveRoot('G'), apps);
    EXPECT_EQ(dos::HostPath("G:\\DIST\\SUB\\JOB.BAT"), apps + "/DIST/SUB/JOB.BAT");
    EXPECT_EQ(Dos(0x3B00, "G:DIST\\SUB"), 0);
    EXPECT_EQ(dos::HostPath("G:JOB.BAT"), apps + "/DIST/SUB/JOB.BAT");
    EXPECT_EQ(Dos(0x3B00, "G:\\NONE"), 3);
    dos::Regs space;
    space.ax = 0x3600;
    space.dx = 7;
    dos::Int86(0x21, space);
    EXPECT_NE(space.ax, 0xFFFF);
    EXPECT_EQ(space.cx, 512);
    // 5F04h cancels them.
    EXPECT_EQ(Dos(0x5F04, "G:"), 0);
    EXPECT_EQ(Dos(0x5F04, "LPT1"), 0);
    EXPECT_EQ(dos::DriveRoot('G'), "");
    EXPECT_EQ(AddUse("G:", "\\\\SRV1\\DATA", 0), 0) << "the drive is free again";
    EXPECT_EQ(dos::DriveRoot('G'), kuvtest::LanManShare(lan, "srv1/data"));
}

TEST_F(LanMan, MessagesLandInTheRecipientsQueue) {
    Workstation("WS2", "ANN");
    EXPECT_EQ(Send("joe", "Lunch?"), 0) << "a user logged on";
    EXPECT_EQ(Send("ws1", "To the machine"), 0) << "a workstation's computer name";
    EXPECT_EQ(Send("BOB", "x"), kLanManNameNotFound) << "a user not logged on";
    EXPECT_EQ(Send("SRV1", "x"), kLanManNameNotFound);
    EXPECT_EQ(State()["queues"], json::parse(R"({"JOE":[{"from":"WS2","text":"Lunch?"}],
                                                 "WS1":[{"from":"WS2","text":"To the machine"}]})"));
    // The text is what comes before its NUL, within the length given.
    EXPECT_EQ(LanManSendMessage(nullptr, "ANN", "abc\0def", 8), 0);
    EXPECT_EQ(LanManSendMessage(nullptr, "ANN", "abcdef", 3), 0);
    std::string longest(kLanManMessageSize - 1, 'm');
    EXPECT_EQ(Send("ANN", longest), 0);
    EXPECT_EQ(Send("ANN", longest + "m"), kLanManInvalidParameter);
    EXPECT_EQ(LanManSendMessage(nullptr, "ANN", "", 0), kLanManInvalidParameter);
    EXPECT_EQ(LanManSendMessage(nullptr, "", "x", 2), kLanManInvalidParameter);
    EXPECT_EQ(LanManSendMessage(nullptr, nullptr, "x", 2), kLanManInvalidParameter);
    EXPECT_EQ(LanManSendMessage("\\\\SRV9", "ANN", "x", 2), kLanManNoSuchServer);
    json ann = State()["queues"]["ANN"];
    ASSERT_EQ(ann.size(), 3u);
    EXPECT_EQ(ann[0]["text"], "abc");
    EXPECT_EQ(ann[1]["text"], "abc");
    EXPECT_EQ(ann[2]["text"], longest);
    // A queue holds a bounded number of messages.
    for (int i = 3; i < kLanManMessageQueue; ++i) ASSERT_EQ(Send("ANN", "m" + std::to_string(i)), 0) << i;
    EXPECT_EQ(Send("ANN", "one too many"), kLanManQueueFull);
    EXPECT_EQ(State()["queues"]["ANN"].size(), size_t(kLanManMessageQueue));
}

TEST_F(LanMan, PasswordsOfTheDomain) {
    struct Case {
        const char* user;
        const char* password;
        int16_t want;
    } cases[] = {
        {"JOE", "SECRET", 0},
        {"joe", "secret", 0},  // in capitals
        {"JOE", "SECRE", kLanManBadPassword},
        {"JOE", "SECRETS", kLanManBadPassword},
        {"JOE", "", kLanManBadPassword},
        {"BOB", "", 0},  // no password
        {"BOB", "X", kLanManBadPassword},
        {"NOBODY", "SECRET", kLanManUserNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(Password(c.user, c.password), c.want) << c.user << " " << c.password;
    EXPECT_EQ(Password("JOE", "SECRET", 49), kLanManInvalidParameter);
    LanManPasswordRequest r{};
    uint16_t code = 0;
    EXPECT_EQ(LanManCheckPassword(nullptr, 0, &r, sizeof r, 0, &code), kLanManInvalidLevel);
    // Fifteen characters and no NUL: the field holds no more.
    std::strcpy(r.user, "JOE");
    std::memcpy(r.password, "SECRETSECRETSEC", 15);
    EXPECT_EQ(LanManCheckPassword(nullptr, 1, &r, sizeof r, 0, &code), kLanManBadPassword);
}

TEST_F(LanMan, InjectedFailuresAndTheHeap) {
    char buffer[256];
    uint16_t read = 0, total = 0;
    lan::FailCall("LanManEnumUsers", kLanManInternalError);
    EXPECT_EQ(LanManEnumUsers("\\\\SRV1", 0, buffer, sizeof buffer, &read, &total), kLanManInternalError);
    EXPECT_EQ(LanManEnumUsers("\\\\SRV1", 0, buffer, sizeof buffer, &read, &total), 0) << "the next call only";
    lan::FailCall("LanManAddUse", kLanManAccessDenied, 0);
    EXPECT_EQ(AddUse("G:", "\\\\SRV1\\APPS", 0), kLanManAccessDenied);
    EXPECT_EQ(AddUse("G:", "\\\\SRV1\\APPS", 0), kLanManAccessDenied);
    EXPECT_EQ(dos::DriveRoot('G'), "") << "a failed call does nothing";
    lan::ClearFaults();
    EXPECT_EQ(lan::CallCount("LanManAddUse"), 2);
    // The heap is exhausted for the second allocation from now.
    lan::FailCall("LanManBufferAlloc", 8, 2);
    void* first = LanManBufferAlloc(16384);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(LanManBufferAlloc(16384), nullptr);
    void* third = LanManBufferAlloc(16384);
    EXPECT_NE(third, nullptr);
    LanManBufferFree(first);
    LanManBufferFree(third);
}

TEST_F(LanMan, ADamagedStateIsAnInternalError) {
    std::ofstream(lan::CurrentLan()->stateDir + "/lanman.json") << "{\"logons\": [{\"user\": 7}]}";
    char buffer[256];
    uint16_t read = 0, total = 0;
    EXPECT_EQ(LanManEnumLogons("\\\\SRV1", 0, buffer, sizeof buffer, &read, &total), kLanManInternalError);
    EXPECT_EQ(Send("JOE", "x"), kLanManInternalError);
    testing::internal::CaptureStderr();
    Workstation("WS2", "ANN");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kuv: LAN state " + lan.Dir() + "/state/lanman.json: is not a state document (remove it to start the LAN "
              "afresh)\n");
}

}  // namespace
