// The profile's LAN Manager workstation: [network] lanman and lanman_info,
// and the [lanman] section's computer name, user and logon server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/workstation/workstation.h"

namespace {

class LanManSection : public ::testing::Test {
protected:
    void TearDown() override { ws::ResetProfile(); }
};

TEST_F(LanManSection, Keys) {
    struct Case {
        std::string profile;
        bool started;
        const char *computer, *user, *server;
        std::vector<std::string> problems;
    } cases[] = {
        {"", false, "", "", "", {}},
        {"[network]\nlanman=1\n", true, "", "", "", {}},
        {"[network]\nlanman=1\n[lanman]\ncomputer=WS1\nuser=joe\nserver=SRV1\n", true, "WS1", "joe", "SRV1", {}},
        // The logon server may be written with its backslashes.
        {"[lanman]\nserver=\\\\SRV1\n", false, "", "", "SRV1", {}},
        {"[lanman]\ncomputer=WORKSTATION-0001\nuser=A-USER-NAME-OF-21-CHR\nserver=SRV 1\n", false, "", "", "",
         {"[lanman] computer: \"WORKSTATION-0001\" is longer than 15 characters",
          "[lanman] user: \"A-USER-NAME-OF-21-CHR\" is longer than 20 characters",
          "[lanman] server: \"SRV 1\" holds a character a name may not hold (' ')"}},
        {"[lanman]\ncomputer=WORKSTATION-001\nuser=A-USER-NAME-OF-20-CH\nserver=\\\\\n", false, "WORKSTATION-001",
         "A-USER-NAME-OF-20-CH", "", {}},
        {"[lanman]\ncomputer=WS,1\nuser=J*\nserver=\\\\\\SRV1\n", false, "", "", "",
         {"[lanman] computer: \"WS,1\" holds a character a name may not hold (',')",
          "[lanman] user: \"J*\" holds a character a name may not hold ('*')",
          "[lanman] server: \"\\SRV1\" holds a character a name may not hold ('\\')"}},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        ws::LanManWorkstation w = ws::ReadLanManWorkstation();
        EXPECT_EQ(w.started, c.started) << c.profile;
        EXPECT_EQ(w.computer, c.computer) << c.profile;
        EXPECT_EQ(w.user, c.user) << c.profile;
        EXPECT_EQ(w.server, c.server) << c.profile;
        EXPECT_EQ(w.problems, c.problems) << c.profile;
        EXPECT_EQ(w.answerSize, 92) << c.profile;
    }
}

TEST_F(LanManSection, NamesOfTheDomain) {
    struct Case {
        std::string name;
        size_t max;
        const char* fault;
    } cases[] = {
        {"SRV1", 15, ""},
        {"", 15, "is empty"},
        {std::string(15, 'A'), 15, ""},
        {std::string(16, 'A'), 15, "is longer than 15 characters"},
        {"A$", 12, ""},
        {"A B", 12, "holds a character a name may not hold (' ')"},
        {"A\tB", 12, "holds a character a name may not hold ('\t')"},
        {"A\"B", 12, "holds a character a name may not hold ('\"')"},
        {"[A]", 12, "holds a character a name may not hold ('[')"},
        {"A:", 12, "holds a character a name may not hold (':')"},
        {"A/B", 12, "holds a character a name may not hold ('/')"},
    };
    for (const Case& c : cases) EXPECT_EQ(ws::LanManNameFault(c.name, c.max), c.fault) << c.name;
}

}  // namespace
