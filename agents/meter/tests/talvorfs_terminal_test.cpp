// The full-screen agent's real programs: in a real terminal under tmux (keys
// typed with send-keys, the screen read with capture-pane), the hand-over from
// the command-line agent through the metering launcher, the terminal given
// back after a signal; and without a terminal, each dialog refused with one
// line on the error stream.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "meter_world.h"
#include "platform/testing/lan.h"

namespace {

using meter_test::MeterWorld;
using meter_test::Program;
using meter_test::RunResult;

const std::string kD = std::string("-d:") + MeterWorld::kDataset;

// tmux along PATH, or "".
std::string FindTmux() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/tmux";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A private tmux server with one 80 x 25 pane, started by the world's
// programs so that the pane has the world's environment.
class Tmux {
public:
    Tmux(MeterWorld& w, std::string tmux) : w_(w), tmux_(std::move(tmux)), sock_(w.root() + "/tmux.sock") {
        std::ofstream(w.root() + "/tmux.conf") << "set -g default-terminal screen\n";
    }
    ~Tmux() { Tmux::Run({"kill-server"}); }

    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"-S", sock_, "-f", w_.root() + "/tmux.conf"});
        return w_.Run(tmux_, args);
    }
    bool Start(const std::string& script) {
        std::string file = w_.root() + "/pane.sh";
        std::ofstream(file) << script;
        RunResult r = Run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "kuv", "sh " + file});
        EXPECT_EQ(r.code, 0) << r.err;
        return r.code == 0;
    }
    std::string Capture() { return Run({"capture-pane", "-p", "-t", "kuv"}).out; }
    // The screen with its attributes as escape sequences.
    std::string CaptureAttributes() { return Run({"capture-pane", "-p", "-e", "-t", "kuv"}).out; }
    std::string Display(const std::string& format) {
        std::string out = Run({"display-message", "-p", "-t", "kuv", format}).out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"send-keys", "-t", "kuv"};
        args.insert(args.end(), keys.begin(), keys.end());
        Run(args);
    }
    // Waits until the pane shows the text (up to 30 seconds).
    bool WaitFor(const std::string& text) {
        for (int i = 0; i < 300; ++i) {
            if (Capture().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    MeterWorld& w_;
    std::string tmux_, sock_;
};

// Waits for a file the pane's script writes at its end; its first line.
std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream in(path);
        std::string line;
        if (in && std::getline(in, line)) return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "(none)";
}

// A program whose start asks for a project code, and the one valid code.
void ProjectCodeProgram(MeterWorld& w) {
    ApplicationRecord a = Program(1, "WP", 0, 3);
    a.projectCodeFlags = kProjectCodeEnter | kProjectCodeListed;
    w.Insert(kApplicationFile, std::vector{a});
    RunResult r = w.Kuvdb({"insert", w.DatasetHost(), "16"}, R"({"applicationId":1,"projectTemplate":"PRJ-[99]-[a]"})"
                                                             "\n");
    ASSERT_EQ(r.code, 0) << r.err;
    r = w.Kuvdb({"insert", w.DatasetHost(), "9"}, R"({"code":"PRJ-12-Q"})"
                                                  "\n");
    ASSERT_EQ(r.code, 0) << r.err;
}

TEST(TalvorFsTerminal, CommandLineAgentHandsOverThroughTheLauncher) {
    std::string tmux = FindTmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is skipped";
    // Without IPX the launcher runs NAMEun (talvorfsn), with IPX NAMEui (talvorfs);
    // only the build that should run is laid out.
    struct Case {
        bool ipx;
        const char* installed;
        const char* program;
    } cases[] = {{false, "talvorun", "talvorfsn"}, {true, "talvorui", "talvorfs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        MeterWorld w({"9", "12", "13", "14", "16", "17", "19"});
        // IPX answers on a NetWare workstation of a LAN, where the client starts.
        std::unique_ptr<kuvtest::Lan> lan;
        if (c.ipx) {
            lan = std::make_unique<kuvtest::Lan>(w.root() + "/lan");
            lan->Write();
            w.AddProfile(lan->Profile("00001B000001", "JOE"));
        }
        ProjectCodeProgram(w);
        std::string agents = w.root() + "/agents";
        std::filesystem::create_directory(agents);
        for (auto [name, program] : {std::pair{"talvor", "kipstard"}, {"talvord", "talvor"}, {c.installed, c.program},
                                     {"btrieve", "btrieve"}})
            std::filesystem::create_symlink(MeterWorld::Bin(program), agents + "/" + name);

        Tmux t(w, tmux);
        // A terminal of today: UTF-8, where the line drawing comes as box characters.
        ASSERT_TRUE(t.Start("export LANG=C.UTF-8\ncd '" + w.root() + "/work' && '" + agents + "/talvor' -login -t:WP '" +
                            kD + "'\n" +
                            "echo $? > '" + w.root() + "/code'\nexec sleep 120\n"));
        ASSERT_TRUE(t.WaitFor("Enter Project Code")) << t.Capture();
        std::string screen = t.Capture();
        EXPECT_NE(screen.find("PRJ-__-_"), std::string::npos) << screen;
        EXPECT_NE(screen.find("OK"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Cancel"), std::string::npos) << screen;
        EXPECT_NE(screen.find("╔"), std::string::npos) << screen;  // the terminal's line drawing
        EXPECT_EQ(t.Display("#{alternate_on}"), "1");
        // The cursor stands on the first placeholder: column 16 + 2 + 1 + 4, screen line 5.
        EXPECT_EQ(t.Display("#{cursor_x},#{cursor_y}"), "23,5");

        t.Keys({"1", "x", "2"});  // the letter where a digit is wanted rings the bell
        ASSERT_TRUE(t.WaitFor("PRJ-12-_")) << t.Capture();
        t.Keys({"Q", "Enter"});
        EXPECT_EQ(WaitForFile(w.root() + "/code"), "0") << t.Capture();

        // The terminal is given back: the command-line agent's lines are there again.
        EXPECT_EQ(t.Display("#{alternate_on}"), "0");
        EXPECT_NE(t.Capture().find("Velmo Application Agent v5.0a"), std::string::npos) << t.Capture();
        // The cursor stands at the start of a line below "Loading...", which nothing covers.
        std::istringstream pane(t.Capture());
        int loading = -1, row = 0;
        for (std::string line; std::getline(pane, line); ++row)
            if (line.find("Loading...") != std::string::npos) loading = row;
        ASSERT_GE(loading, 0) << t.Capture();
        const std::string cursor = t.Display("#{cursor_x},#{cursor_y}");
        EXPECT_EQ(cursor, "0," + std::to_string(loading + 1)) << t.Capture();

        auto logins = w.Dump<LoginRecord>(kLoginFile);
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_STREQ(logins[0].projectCode, "PRJ-12-Q");
        EXPECT_STREQ(logins[0].station, c.ipx ? "00001B000001" : "WS01");  // on NetWare the node address
        auto a = w.Dump<ApplicationRecord>(kApplicationFile)[0];
        EXPECT_EQ(a.inUse, 1);
        EXPECT_EQ(a.freeCopies, 2);
    }
}

TEST(TalvorFsTerminal, AResizedTerminalIsDrawnAgainAtItsNewSize) {
    std::string tmux = FindTmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is skipped";
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    Tmux t(w, tmux);
    ASSERT_TRUE(t.Start("export LANG=C.UTF-8\ncd '" + w.root() + "/work' && '" + MeterWorld::Bin("talvorfs") +
                        "' -list -t:WP '" + kD + "'\necho $? > '" + w.root() + "/code'\nexec sleep 120\n"));
    ASSERT_TRUE(t.WaitFor("Current Users: WP")) << t.Capture();
    t.Run({"resize-window", "-t", "kuv", "-x", "100", "-y", "30"});
    // The desktop's pattern reaches the new right edge on every line between the bars.
    bool drawn = false;
    for (int i = 0; i < 300 && !drawn; ++i) {
        std::istringstream pane(t.Capture());
        std::vector<std::string> lines;
        for (std::string line; std::getline(pane, line);) lines.push_back(line);
        drawn = lines.size() >= 29 && lines[28].size() >= 3 && lines[28].substr(lines[28].size() - 3) == "░" &&
                lines[1].find("░") != std::string::npos && lines[1].rfind("░") + 3 == lines[1].size() &&
                lines[1].size() > 80 * 3 - 3;
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(drawn) << t.Capture();
    EXPECT_NE(t.Capture().find("Current Users: WP"), std::string::npos) << "the dialog stays";
    t.Keys({"Escape"});
    EXPECT_EQ(WaitForFile(w.root() + "/code"), "0") << t.Capture();
}

TEST(TalvorFsTerminal, TerminalIsGivenBackAfterASignal) {
    std::string tmux = FindTmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is skipped";
    MeterWorld w;
    w.Insert(kApplicationFile, std::vector{Program(1, "WP")});
    Tmux t(w, tmux);
    std::string root = w.root();
    ASSERT_TRUE(t.Start("cd '" + root + "/work' && sh -c 'echo $$ > \"" + root + "/pid\"; exec \"" +
                        MeterWorld::Bin("talvorfs") + "\" -list -t:WP \"" + kD + "\"'\n" + "echo $? > '" + root +
                        "/code'\nstty -a > '" + root + "/stty'\nexec sleep 120\n"));
    ASSERT_TRUE(t.WaitFor("Current Users: WP")) << t.Capture();
    EXPECT_EQ(t.Display("#{alternate_on}"), "1");
    pid_t pid = pid_t(std::stol(WaitForFile(root + "/pid")));
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForFile(root + "/code"), "143");  // ended by the signal
    // The line discipline is as the shell had it: canonical input, echo, output processing.
    std::stringstream words(meter_test::ReadAll(root + "/stty"));
    std::set<std::string> modes;
    for (std::string word; words >> word;) modes.insert(word);
    for (const char* mode : {"icanon", "echo", "icrnl", "opost", "onlcr", "isig"})
        EXPECT_TRUE(modes.count(mode)) << mode << " in " << words.str();
    EXPECT_EQ(t.Display("#{alternate_on}"), "0");
}

TEST(TalvorFsTerminal, ClassicColoursOnAColourTerminalPlainAttributesElsewhere) {
    std::string tmux = FindTmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is skipped";
    // A background or foreground colour of the eight (SGR 30-37, 40-47).
    const std::regex colour("\x1b\\[([0-9]*;)*[34][0-7]m");
    for (const char* term : {"screen", "vt100"}) {
        SCOPED_TRACE(term);
        MeterWorld w;
        Tmux t(w, tmux);
        ASSERT_TRUE(t.Start(std::string("TERM=") + term + " '" + MeterWorld::Bin("talvorfs") + "'\nexec sleep 120\n"));
        ASSERT_TRUE(t.WaitFor("Talvor Command Usage")) << t.Capture();
        std::string screen = t.CaptureAttributes();
        bool colours = std::regex_search(screen, colour);
        if (std::string(term) == "screen") {
            EXPECT_TRUE(colours) << screen;
            EXPECT_NE(screen.find("\x1b[30m\x1b[47m"), std::string::npos) << screen;  // a dialog: black on light grey
            EXPECT_NE(screen.find("\x1b[42m"), std::string::npos) << screen;            // a button: green
        } else {
            EXPECT_FALSE(colours) << screen;
            EXPECT_NE(screen.find("7m"), std::string::npos) << screen;  // the button in reverse
        }
        t.Keys({"Escape"});
    }
}

TEST(TalvorFsStart, WithoutATerminalEachDialogIsRefusedWithOneLine) {
    for (const char* program : {"talvorfs", "talvorfsn"}) {
        SCOPED_TRACE(program);
        MeterWorld w({"9", "12", "13", "14", "16", "17", "19"});
        ProjectCodeProgram(w);
        w.Insert(kApplicationFile, std::vector{Program(2, "PLAIN")});
        std::string prefix = std::string(program) + ": no terminal to show the ";
        struct Case {
            std::vector<std::string> args;
            int code;
            std::string err;
        } cases[] = {
            {{}, 1, prefix + "dialog \"Talvor Command Usage\"\n"},
            {{"-login", "-t:WP", kD}, 1, prefix + "dialog \"Enter Project Code\"\n"},
            {{"-list", "-t:WP", kD}, 1, prefix + "dialog \"Current Users: WP\"\n"},
            {{"-login", "-t:NOPE", kD}, 1, prefix + "message \"Bad Tag: 'NOPE'\"\n"},
            {{"-e:50% off", kD}, 1, prefix + "message \"50% off\"\n"},
            {{"-login", "-t:PLAIN", kD}, 0, ""},  // nothing to show: the start completes
        };
        for (const Case& c : cases) {
            RunResult r = w.Run(MeterWorld::Bin(program), c.args);
            EXPECT_EQ(r.code, c.code) << r.err;
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.out, "");
        }
        // The start that could not ask for its code gave its copy back.
        auto programs = w.Dump<ApplicationRecord>(kApplicationFile);
        EXPECT_EQ(programs[0].inUse, 0);
        EXPECT_EQ(programs[0].freeCopies, 3);
        EXPECT_EQ(programs[1].inUse, 1);
        EXPECT_EQ(w.Dump<LoginRecord>(kLoginFile).size(), 1u);
    }
}

}  // namespace
