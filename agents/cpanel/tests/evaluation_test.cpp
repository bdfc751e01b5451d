// Item evaluation with a recording evaluator: defaults, the expression's
// error shown once, and the file and directory tests.
#include <gtest/gtest.h>

#include "agents/cpanel/tests/fixture.h"
#include "netlib/krtl/krtl.h"

namespace {

using namespace cpanel;
using namespace cpaneltest;

class Evaluate : public Panel {};

TEST_F(Evaluate, EmptyListsPassTheDefaults) {
    EXPECT_EQ(EvaluateItem("", "", "", "", "", "", "", ""), 1);
    ASSERT_EQ(Evaluated().size(), 1u);
    EXPECT_EQ(Evaluated()[0], "\"network|stations|hardware|groups|users|file|dir|context\" -1 -1 -1 -1 -1 -1 -1 -1");
}

TEST_F(Evaluate, ResultsInTheEvaluatorsOrder) {
    // stations, hardware, network, groups, users, file, dir, context as EvaluateItem takes them.
    Write("WIN/ZORP.INI", "[Item Evaluation]\nUsersDefault=0\nDirDefault=5\n");
    ReadEvaluationSettings();
    EvaluateItem("YES", "NO", "", "", "", "", "", "YES");
    ASSERT_EQ(Evaluated().size(), 1u);
    EXPECT_EQ(Evaluated()[0], "\"network|stations|hardware|groups|users|file|dir|context\" -1 1 0 -1 0 -1 5 1");
}

TEST_F(Evaluate, AnExpressionErrorIsShownOnceAndHidesEveryLaterItem) {
    Write("WIN/ZORP.INI", "[Item Evaluation]\nExprEval=\nUsersDefault=1\n");
    ReadEvaluationSettings();
    EvaluatorAnswer() = 30;
    EXPECT_EQ(EvaluateItem("", "", "", "", "", "", "", ""), 0);
    ASSERT_EQ(Evaluated().size(), 1u);
    EXPECT_EQ(Evaluated()[0], "\"\" 0 0 0 0 0 0 0 0");  // no defaults read for an empty expression
    EXPECT_EQ(EvaluateItem("", "", "", "", "", "", "", ""), 0);
    EvaluatorAnswer() = 1;
    EXPECT_EQ(EvaluateItem("YES", "", "", "", "", "", "", ""), 0);  // kept: every later item hides
    EXPECT_EQ(Evaluated().size(), 1u);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("\"Expression Error\" \"No Evaluation Expression was found"), std::string::npos);
}

TEST_F(Evaluate, EachErrorCodeHasItsText) {
    struct Case {
        int16_t code;
        const char* start;
    } cases[] = {{10, "A variable defined"}, {20, "A value other than"}, {40, "During processing"},
                 {50, "An invalid value"},   {60, "In the Evaluation"}, {70, "The Evaluation Expression is missing"},
                 {99, "An invalid value"}};
    for (const Case& c : cases) {
        ExpressionFailed = 0;
        desktop = win::ScriptedDesktop();
        EvaluatorAnswer() = c.code;
        EXPECT_EQ(EvaluateItem("", "", "", "", "", "", "", ""), 0);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find(std::string("\"Expression Error\" \"") + c.start), std::string::npos) << c.code;
    }
}

TEST_F(Evaluate, FileAndDirectoryTests) {
    Write("WIN/ZORP.INI", "[Item Evaluation]\nExprEval=x\n");
    Write("WIN/SYSTEM/A.INI", "x");
    struct Case {
        const char* file;
        const char* dir;
        int fileResult, dirResult;
    } cases[] = {
        {"C:\\WIN\\SYSTEM\\A.INI", "C:\\WIN\\", 1, 1},
        {"c:\\win\\system\\*.ini", "C:\\WIN", 1, 1},
        {"C:\\WIN\\SYSTEM\\*.DLL", "C:\\", 0, 1},  // "C:\" is tested as the drive C:
        {"C:\\WIN", "C:\\WIN\\SYSTEM\\A.INI", 0, 0},  // a directory is no file, a file no directory
        {"Q:\\A.INI", "Q:\\", 0, 0},
        {"C:\\NONE.INI", "C:\\NONE", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestAssignedFile(c.file), c.fileResult) << c.file;
        EXPECT_EQ(TestAssignedDir(c.dir), c.dirResult) << c.dir;
    }
}

TEST_F(Evaluate, PathsOfUpTo255CharactersAreExpandedWhole) {
    // KRTL's own trimming and expansion, as the program binds them.
    krtl::Imports k;
    ASSERT_TRUE(krtl::BindKrtl(k));
    cpanel::Evaluation.ExpandEnvVars = k.ExpandEnvVars;
    cpanel::Evaluation.TrimText = k.TrimText;
    std::ofstream(dir.path() + "/env") << "DEEP=" << std::string(60, 'E') << "\n";
    WriteProfile("[dos]\nversion=6.22\nenvironment=" + dir.path() + "/env\n");
    std::string rel = "WIN";
    for (const char* d : {"/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "/BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
                          "/CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"}) {
        rel += d;
        ::mkdir(Host(rel).c_str(), 0755);
    }
    rel += "/" + std::string(60, 'E');
    ::mkdir(Host(rel).c_str(), 0755);
    Write(rel + "/A.INI", "x");
    std::string dos = "C:\\" + rel + "\\A.INI";
    for (char& c : dos)
        if (c == '/') c = '\\';
    const size_t at = dos.find(std::string(60, 'E'));
    const std::string written = dos.substr(0, at) + "%DEEP%" + dos.substr(at + 60);
    ASSERT_GT(written.size(), 127u);
    ASSERT_LT(dos.size(), 254u);
    EXPECT_EQ(TestAssignedFile(written.c_str()), 1) << written;
    EXPECT_EQ(TestAssignedDir(written.substr(0, written.size() - 6).c_str()), 1);
}

}  // namespace
