// Drive mapping through the DOS redirector, the Workgroups back-end and the
// option parser of mappings.
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "netlib/tests/net_fixture.h"

namespace {

class Redirector : public NetTest {
protected:
    std::string share;
    void SetUp() override {
        NetTest::SetUp();
        share = dir + "/share";
        for (const char* d : {"", "/Dir", "/Dir/Sub", "/VOL"}) ::mkdir((share + d).c_str(), 0755);
        WriteFile(share + "/Dir/Sub/FILE.TXT", "x");
        Profile("[shares]\nFS1\\SHARE=" + share + "\nfs1/apps=" + share + "/Dir\n");
        ASSERT_EQ(NetInit(), 1);
        ASSERT_EQ(NetGetType(), NET_NONE);
    }
    std::string Mapping(const char* device) {
        char out[130];
        std::memset(out, '#', sizeof out);
        out[sizeof out - 1] = '\0';
        int16_t rc = NetGetDriveMapping(device, out);
        return rc ? out : (out[0] ? "(0, out kept)" : "");
    }
    // The redirection list entry of a device: its type (3 printer, 4 disk), or 0.
    int EntryType(const char* device) {
        for (uint16_t i = 0; i < 64; ++i) {
            char local[16], remote[128];
            dos::Regs r;
            r.ax = 0x5F02;
            r.bx = i;
            r.ptr = local;
            r.ptr2 = remote;
            dos::Int86(0x21, r);
            if (r.carry) return 0;
            if (::strcasecmp(local, device) == 0) return r.bl();
        }
        return 0;
    }
};

TEST_F(Redirector, MapDriveCases) {
    struct Case {
        const char* path;
        const char* options;
        const char* mapping;  // what GetDriveMapping reports
        std::string root;     // the host directories of G:\ and of G:'s current directory
        std::string current;
    } cases[] = {
        {"FS1/SHARE/DIR/SUB", "", "FS1/SHARE", share, share + "/Dir/Sub"},
        {"FS1/SHARE/DIR/SUB", "ROOT", "FS1/SHARE/DIR/SUB", share + "/Dir/Sub", share + "/Dir/Sub"},
        {"FS1/SHARE/DIR/SUB", " root ", "FS1/SHARE/DIR/SUB", share + "/Dir/Sub", share + "/Dir/Sub"},
        {"fs1\\share\\dir", "R,ROOT=1", "fs1/share/dir", share + "/Dir", share + "/Dir"},
        {"FS1/SHARE:DIR/SUB", "", "FS1/SHARE", share, share + "/Dir/Sub"},
        {"FS1/SHARE:", "", "FS1/SHARE", share, share},
        {"FS1/SHARE:", "ROOT", "FS1/SHARE", share, share},
        {"FS1/APPS  ", "", "FS1/APPS", share + "/Dir", share + "/Dir"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetMapDrive("G:", c.path, c.options), 1) << c.path << " " << c.options;
        EXPECT_EQ(Mapping("G:"), c.mapping) << c.path;
        EXPECT_EQ(Mapping("g:"), c.mapping) << c.path;
        EXPECT_EQ(EntryType("G:"), 4);
        EXPECT_EQ(dos::HostPath("G:\\"), c.root) << c.path;
        EXPECT_EQ(dos::HostPath("G:."), c.current) << c.path;
        EXPECT_EQ(NetUnmapDrive("G:"), 1);
        EXPECT_EQ(Mapping("G:"), "");
        EXPECT_EQ(dos::HostPath("G:\\X"), "") << "G: stays unknown after the unmapping";
    }
}

TEST_F(Redirector, PrinterRedirection) {
    EXPECT_EQ(NetMapDrive("lpt1", "FS1/LASER", ""), 1);
    EXPECT_EQ(EntryType("LPT1"), 3);
    EXPECT_EQ(Mapping("LPT1"), "FS1/LASER");
    EXPECT_EQ(dos::HostPath("L:\\X"), "");
    EXPECT_EQ(NetUnmapDrive("LPT1"), 1);
    EXPECT_EQ(EntryType("LPT1"), 0);
}

TEST_F(Redirector, MappingsThatFail) {
    std::string longPath = "FS1/SHARE/" + std::string(300, 'D');
    struct Case {
        const char* device;
        std::string path;
        const char* options;
    } cases[] = {
        {"G:", "FS1/SHARE/NOPE", ""},          // the directory to start in is missing
        {"G:", "FS1/SHARE/DIR/NOPE", ""},
        {"G:", "FS1/SHARE/NOPE", "ROOT"},      // the root itself is missing
        {"G:", "FS2/SHARE", ""},               // unknown share
        {"G:", "FS1", ""},                     // no share
        {"G:", "  FS1/APPS", ""},              // only the end is trimmed: the server is "  FS1"
        {"G:", "\\\\FS1\\SHARE", ""},          // leading backslashes are not taken
        {"C:", "FS1/SHARE", ""},               // a local drive
        {"G", "FS1/SHARE", ""},
        {"GG:", "FS1/SHARE", ""},
        {"LPT", "FS1/LASER", ""},
        {"G:", longPath, ""},
        {"G:", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NetMapDrive(c.device, c.path.c_str(), c.options), 0) << c.device << " " << c.path;
        // A mapping that fails leaves nothing redirected.
        EXPECT_EQ(EntryType(c.device), 0) << c.device << " " << c.path;
        EXPECT_EQ(Mapping(c.device), "") << c.device << " " << c.path;
    }
    // A device that is already redirected.
    ASSERT_EQ(NetMapDrive("G:", "FS1/SHARE", ""), 1);
    EXPECT_EQ(NetMapDrive("G:", "FS1/APPS", ""), 0);
    EXPECT_EQ(Mapping("G:"), "FS1/SHARE");
    EXPECT_EQ(NetUnmapDrive("G:"), 1);
    EXPECT_EQ(NetUnmapDrive("G:"), 0);
    EXPECT_EQ(redirector::UnmapDrive("G:"), 0);
}

TEST_F(Redirector, DriveMappingOfADriveThatIsNotRedirected) {
    ASSERT_EQ(NetMapDrive("H:", "FS1/SHARE", ""), 1);
    char out[130] = "previous";
    EXPECT_EQ(NetGetDriveMapping("G:", out), 0);
    EXPECT_STREQ(out, "");
    // An error other than the end of the list leaves out as it was.
    dos::SetVector(0x21, {0xF000, 0x10, [](dos::Regs& r) {
                              r.ax = 5;
                              r.carry = true;
                          }});
    std::strcpy(out, "previous");
    EXPECT_EQ(NetGetDriveMapping("H:", out), 0);
    EXPECT_STREQ(out, "previous");
}

TEST_F(Redirector, RemoteNamesAreCutTo127Characters) {
    // A redirector that reports a network name of 127 characters and no NUL.
    dos::SetVector(0x21, {0xF000, 0x10, [](dos::Regs& r) {
                              if (r.bx > 0) {
                                  r.ax = 18;
                                  r.carry = true;
                                  return;
                              }
                              std::strcpy(static_cast<char*>(r.ptr), "K:");
                              std::memset(r.ptr2, 'N', 128);
                              std::memcpy(r.ptr2, "\\\\SRV\\", 6);
                          }});
    char out[130];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(NetGetDriveMapping("k:", out), 1);
    EXPECT_EQ(std::strlen(out), 127u - 2);
    EXPECT_EQ(std::string(out, 4), "SRV/");
    EXPECT_EQ(out[128], '#');
}

TEST_F(Redirector, AMappingMadeInOneProcessIsSeenInAnother) {
    auto inChild = [](auto&& body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int code = body();
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(inChild([] { return NetInit() == 1 && NetMapDrive("H:", "FS1/SHARE/DIR", "") == 1 ? 0 : 1; }), 0);
    EXPECT_EQ(Mapping("H:"), "FS1/SHARE");
    EXPECT_EQ(dos::HostPath("H:SUB\\FILE.TXT"), share + "/Dir/Sub/FILE.TXT");

    // The current directory changed here is seen by the next program, and so is the unmapping.
    dos::Regs cd;
    char path[] = "H:SUB";
    cd.ax = 0x3B00;
    cd.ptr = path;
    dos::Int86(0x21, cd);
    ASSERT_FALSE(cd.carry);
    EXPECT_EQ(inChild([&] {
                  char out[130];
                  return NetInit() == 1 && NetGetDriveMapping("H:", out) == 1 && std::strcmp(out, "FS1/SHARE") == 0 &&
                                 dos::HostPath("H:FILE.TXT") == share + "/Dir/Sub/FILE.TXT"
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(inChild([] { return NetInit() == 1 && NetUnmapDrive("H:") == 1 ? 0 : 1; }), 0);
    EXPECT_EQ(Mapping("H:"), "");
    ASSERT_EQ(NetMapDrive("H:", "FS1/SHARE", ""), 1);
    EXPECT_EQ(dos::HostPath("H:."), share) << "a new mapping starts at its root";
}

TEST_F(Redirector, ChangeDirectoryOnADrive) {
    ASSERT_EQ(NetMapDrive("G:", "FS1/SHARE", ""), 1);
    struct Case {
        const char* path;
        bool ok;
        std::string after;  // host directory of G:'s current directory
    } cases[] = {
        {"G:\\DIR", true, share + "/Dir"},  {"G:SUB", true, share + "/Dir/Sub"}, {"G:..", true, share + "/Dir"},
        {"G:\\NOPE", false, share + "/Dir"}, {"G:\\", true, share},            {"g:\\dir\\.\\sub", true, share + "/Dir/Sub"},
        {"G:\\..\\..", true, share},       {"Q:\\", false, share},
    };
    for (const Case& c : cases) {
        char path[64];
        std::snprintf(path, sizeof path, "%s", c.path);
        dos::Regs r;
        r.ax = 0x3B00;
        r.ptr = path;
        dos::Int86(0x21, r);
        EXPECT_EQ(!r.carry, c.ok) << c.path;
        EXPECT_EQ(dos::HostPath("G:."), c.after) << c.path;
    }
}

class Workgroups : public NetTest {
protected:
    void Ini(const std::string& network) {
        WriteFile(dir + "/system.ini",
                  "[boot.description]\nnetwork.drv=Microsoft Windows Network (version 3.11)\n[network]\n" + network);
    }
};

TEST_F(Workgroups, IdentityFromSystemIni) {
    Ini("Workgroup=SALES\nComputerName=WS42\nUsername=ann\n");
    Master("V_GROUPS", "LOCAL");
    Master("V_USER", "vuser");
    ASSERT_EQ(NetInit(), 1);
    ASSERT_EQ(NetGetType(), NET_WORKGROUP);
    EXPECT_STREQ(NetGetUserId(), "ann");
    EXPECT_STREQ(NetGetUserShortName(), "ann");
    EXPECT_STREQ(NetGetStationName(), "WS42");
    EXPECT_STREQ(NetGetServerName(), "server");
    EXPECT_STREQ(NetGetUserGroups(), "SALES,LOCAL");
    char name[128];
    NetGetNetworkName(name, sizeof name);
    EXPECT_STREQ(name, "Microsoft Windows Network (version 3.11)");
    EXPECT_EQ(NetMapDrive("G:", "FS1/SHARE", ""), 0);
    EXPECT_EQ(NetGetDriveMapping("G:", name), 0);
    EXPECT_EQ(NetEnd(), 1);
}

TEST_F(Workgroups, EmptyValuesFallBack) {
    Ini("Workgroup=\nComputerName=\nUsername=\n");
    Master("V_GROUPS", "LOCAL,LAB");
    Master("V_STATION", "vstation");
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetUserId(), "userid");
    EXPECT_STREQ(NetGetStationName(), "vstation");
    // An empty workgroup is no group: the text does not start with a comma.
    EXPECT_STREQ(NetGetUserGroups(), "LOCAL,LAB");
    Master("V_USER", "vuser");
    ASSERT_EQ(NetInit(), 1);
    EXPECT_STREQ(NetGetUserId(), "vuser");
}

TEST_F(Workgroups, Enumerations) {
    struct Found {
        std::vector<std::string> names;
        std::vector<int16_t> kinds;
    };
    auto collect = [](const char* name, const char* cls, int16_t kind, void* ud) -> int16_t {
        EXPECT_EQ(cls, nullptr);
        static_cast<Found*>(ud)->names.push_back(name);
        static_cast<Found*>(ud)->kinds.push_back(kind);
        return 0;  // the answer is not looked at
    };
    Ini("Workgroup=SALES\nUsername=ann\n");
    ASSERT_EQ(NetInit(), 1);
    ObjectScope scope{};
    Found f;
    EXPECT_EQ(NetEnumObjects(2, 0, &scope, collect, &f), 1);
    EXPECT_EQ(NetEnumObjects(4, 0, &scope, collect, &f), 1);
    EXPECT_EQ(NetEnumObjects(1, 0, &scope, collect, &f), 0);
    EXPECT_EQ(NetEnumObjects(0x80, 0, &scope, collect, &f), 0);
    EXPECT_EQ(f.names, (std::vector<std::string>{"SALES", "ann"}));
    EXPECT_EQ(f.kinds, (std::vector<int16_t>{2, 4}));
    Found g;
    EXPECT_EQ(wfw::EnumUserGroups("server", "ann", collect, &g), 1);
    EXPECT_EQ(g.names, (std::vector<std::string>{"SALES"}));

    Ini("Workgroup=\nUsername=\n");
    Found none;
    EXPECT_EQ(NetEnumObjects(2, 0, &scope, collect, &none), 0);
    EXPECT_EQ(NetEnumObjects(4, 0, &scope, collect, &none), 0);
    EXPECT_EQ(wfw::EnumUserGroups("server", "ann", collect, &none), 1);
    EXPECT_TRUE(none.names.empty());
}

TEST(ParseOptionList, Cases) {
    const std::string name31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    struct Case {
        const char* text;
        bool root, user, flag, longName;
        const char* userValue;
    } cases[] = {
        {"root", true, false, false, false, "old"},
        {" R O O T ", true, false, false, false, "old"},
        {"USER=abcdefgh", false, true, false, false, "abcde"},
        {"ROOT=xyz,user=ab", true, true, false, false, "ab"},
        {"unknown=1,USER=q", false, true, false, false, "q"},
        {"USER=", false, true, false, false, ""},
        {"USER", false, true, false, false, "old"},  // no '=': the value stays
        {"USER=a,b", false, true, false, false, "a"},
        {"USER=a b,FLAG=zz", false, true, true, false, "a b"},  // blanks belong to values
        {"FLAG=", false, false, true, false, "old"},
        {",,,", false, false, false, false, "old"},
        {"", false, false, false, false, "old"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", false, false, false, true, "old"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678,ROOT", true, false, false, false, "old"},  // cut to 32: no match
    };
    for (const Case& c : cases) {
        char userValue[6] = "old";
        char flagValue[1] = {'\0'};
        OptionListEntry table[5] = {};
        std::strcpy(table[0].name, "ROOT");
        std::strcpy(table[1].name, "User");
        table[1].maxLength = 5;
        table[1].value = userValue;
        std::strcpy(table[2].name, "FLAG");
        table[2].maxLength = 0;
        table[2].value = flagValue;
        std::strcpy(table[3].name, name31.c_str());
        ParseOptionList(c.text, table);
        EXPECT_EQ(table[0].seen, c.root) << c.text;
        EXPECT_EQ(table[1].seen, c.user) << c.text;
        EXPECT_EQ(table[2].seen, c.flag) << c.text;
        EXPECT_EQ(table[3].seen, c.longName) << c.text;
        EXPECT_EQ(table[4].seen, 0);
        EXPECT_STREQ(userValue, c.userValue) << c.text;
        EXPECT_STREQ(flagValue, "");
    }
    OptionListEntry one[2] = {};
    std::strcpy(one[0].name, "ROOT");
    ParseOptionList(nullptr, one);
    EXPECT_EQ(one[0].seen, 0);
    ParseOptionList(std::string(1000, 'x').c_str(), one);  // a long name runs to the end without harm
    EXPECT_EQ(one[0].seen, 0);
}

}  // namespace
