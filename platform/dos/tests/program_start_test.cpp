// Program starts by argument vector, and the running program's own path.
#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"

namespace {

// A child that writes its argument count and arguments to "<itself>.args" and exits with 7.
void WriteCounter(const std::string& p) {
    std::ofstream(p) << "#!/bin/sh\necho \"$#\" > \"$0.args\"; for a in \"$@\"; do echo \"[$a]\" >> \"$0.args\"; done\nexit 7\n";
    ::chmod(p.c_str(), 0755);
}

std::string Slurp(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SpawnV, JoinsTheArgumentsIntoOneTail) {
    kuvtest::TempDir d("kuvsp");
    std::string prog = d.path() + "/child";
    WriteCounter(prog);
    const char* argv[] = {"ignored", "\"a b\"", "c", "", "d", nullptr, "never"};
    EXPECT_EQ(dos::SpawnV(prog, 7, argv), 7);
    // argument 0 is not passed on; the tail "\"a b\" c  d" splits into three.
    EXPECT_EQ(Slurp(prog + ".args"), "3\n[a b]\n[c]\n[d]\n");
    std::string big(126, 'x');
    const char* one[] = {"p", big.c_str()};
    EXPECT_EQ(dos::SpawnV(prog, 2, one), 7);
    std::string a(63, 'x'), b(63, 'y');
    const char* two[] = {"p", a.c_str(), b.c_str()};  // 127 characters with the blank
    EXPECT_EQ(dos::SpawnV(prog, 3, two), -1);
    EXPECT_EQ(dos::SpawnV(d.path() + "/none", 1, two), -1);
}

TEST(OwnProgramPath, MadeAbsolute) {
    kuvtest::TempDir d("kuvsp");
    ::mkdir((d.path() + "/bin").c_str(), 0755);
    std::string prog = d.path() + "/bin/agent";
    WriteCounter(prog);
    WriteCounter(d.path() + "/tool");
    ::symlink(prog.c_str(), (d.path() + "/bin/other").c_str());
    char cwd[PATH_MAX], self[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string selfPath(self, size_t(n));
    std::string oldPath = dos::ProcessEnv("PATH");
    ASSERT_EQ(::chdir(d.path().c_str()), 0);

    EXPECT_EQ(dos::OwnProgramPath(prog.c_str()), prog);
    EXPECT_EQ(dos::OwnProgramPath("bin/agent"), d.path() + "/bin/agent");
    EXPECT_EQ(dos::OwnProgramPath("./bin/agent"), d.path() + "/bin/agent");
    // A bare name is found along PATH as the shell found it.
    struct Case { std::string path; const char* name; std::string want; } cases[] = {
        {d.path() + "/bin:/usr/bin", "other", d.path() + "/bin/other"},  // a link keeps its name
        {"/nonexistent:bin", "agent", d.path() + "/bin/agent"},          // a relative entry
        {"/nonexistent::/usr/bin", "tool", d.path() + "/tool"},          // an empty entry
        {"/nonexistent", "bin", selfPath},                               // a directory is no program
        {"/nonexistent", "agent", selfPath},                             // not found: the running file
    };
    for (auto& c : cases) {
        ::setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(dos::OwnProgramPath(c.name), c.want) << c.path << " " << c.name;
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(::chdir(cwd), 0);
}

}  // namespace
