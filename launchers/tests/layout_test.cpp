// The agent layout of the install step, checked against the names the launchers derive.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "launchers/launchers.h"
#include "launchers/tests/harness.h"
#include "platform/dos/dos.h"

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

TEST(AgentLayout, InstallsEachBuiltProgramUnderTheDerivedName) {
    launchtest::Sandbox box;
    std::string cmd = "cmake --install '" + std::string(KUV_BUILD_DIR) + "' --prefix '" + box.dir() +
                      "' --component agents >'" + box.dir() + "/install.log' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Bytes(box.dir() + "/install.log");
    std::string agents = box.dir() + "/agents";
    std::string bin = KUV_BIN_DIR;

    // The launchers stand under the agents' plain names.
    struct Launcher { const char* installed; const char* program; } launchers[] = {
        {"talvor", "kipstard"},
        {"drav", "kipstarn"},
    };
    for (const auto& l : launchers) {
        ASSERT_TRUE(Exists(agents + "/" + l.installed)) << l.installed;
        EXPECT_EQ(Bytes(agents + "/" + l.installed), Bytes(bin + "/" + l.program)) << l.installed;
    }

    // Every agent the build has is found where its launcher looks; the others are left out.
    struct Agent {
        const char* launcher;  // installed name
        const char* program;   // in the build
        const char* suffix;
        bool secondBuild;      // the kipstard hand-over replaces the d of NAMEd.exe
    } table[] = {
        {"talvor", "talvor", kSuffixCommandLine, false},
        {"talvor", "talvorfs", kSuffixIpx, true},
        {"talvor", "talvorfsn", kSuffixNoIpx, true},
        {"drav", "dravn", kSuffixNetWare, false},
        {"drav", "dravo", kSuffixOther, false},
        {"keldanw", "keldan", kSuffixCommandLine, false},
    };
    for (const auto& a : table) {
        SCOPED_TRACE(a.program);
        std::string own = agents + "/" + a.launcher;
        char name[kAgentPathSize];
        if (a.secondBuild) {
            ASSERT_EQ(MakeAgentPath(name, sizeof name, own.c_str(), kSuffixCommandLine), 1);
            ASSERT_EQ(ReplaceAgentSuffix(name, sizeof name, a.suffix), 1);
        } else {
            ASSERT_EQ(MakeAgentPath(name, sizeof name, own.c_str(), a.suffix), 1);
        }
        std::string found = dos::ResolveProgram(name);
        if (Exists(bin + "/" + a.program)) {
            ASSERT_NE(found, "") << name;
            EXPECT_EQ(Bytes(found), Bytes(bin + "/" + a.program)) << name;
        } else {
            EXPECT_EQ(found, "") << name;
        }
    }
    // The record manager stands beside the agents, where the loader looks first.
    EXPECT_EQ(Exists(agents + "/btrieve"), Exists(bin + "/btrieve"));
}

}  // namespace
