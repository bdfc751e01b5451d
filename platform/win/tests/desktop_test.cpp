// The desktops: message boxes answered from a script or by their default
// button, the end of a script, the headless desktop's error stream, and the
// choice of a desktop by the environment.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"

namespace {

class WinDesktops : public wintest::Model {};

TEST_F(WinDesktops, DefaultButtonOfEachStyle) {
    struct Case {
        UINT style;
        int button;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
        {MB_YESNO | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, IDYES},
    };
    for (const auto& c : cases) EXPECT_EQ(win::DefaultButton(c.style), c.button) << std::hex << c.style;
}

TEST_F(WinDesktops, ScriptAnswersBoxesAndLogsThem) {
    desktop.Add("box NO");
    desktop.Add("box IDCANCEL");  // not a button of a yes-no box
    EXPECT_EQ(MessageBox(0, "Delete it?", "Files", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(0, "Again?", "Files", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(0, "Line one\r\nLine two", "Note", MB_OK), IDOK) << "no step left: the default button";
    MessageBeep(0);
    EXPECT_EQ(desktop.Log(), (std::vector<std::string>{
                                 "box \"Files\" \"Delete it?\" 0x24 -> NO",
                                 "! box IDCANCEL: not a button of this box",
                                 "box \"Files\" \"Again?\" 0x4 -> YES",
                                 "box \"Note\" \"Line one\\r\\nLine two\" 0x0 -> OK",
                                 "beep 0",
                             }));
}

TEST_F(WinDesktops, TheEndOfTheScriptAsksTheProgramToQuit) {
    HWND a = Make("A");
    ValidateRect(a, nullptr);
    desktop.Add("quit");
    EXPECT_EQ(Loop(), 0);
    EXPECT_EQ(desktop.LogLines(">"), (std::vector<std::string>{"> quit"}));
    EXPECT_EQ(Loop(), 0) << "after the script's end the loop ends too";
    EXPECT_EQ(desktop.LogLines("end of script"), (std::vector<std::string>{"end of script: quit"}));
}

TEST_F(WinDesktops, StepsThatFindNothingAreLoggedAndSkipped) {
    HWND a = Make("A");
    ValidateRect(a, nullptr);
    SetActiveWindow(a);
    for (const char* s : {"click 77", "box OK", "frobnicate", "advance x", "# a comment", ""}) desktop.Add(s);
    Loop();
    EXPECT_EQ(desktop.LogLines("!"), (std::vector<std::string>{"! click 77: no such control",
                                                                "! box OK: no message box to answer",
                                                                "! frobnicate: unknown step",
                                                                "! advance x: not a number of milliseconds"}));
}

TEST_F(WinDesktops, KeysGoToTheFocusAndAreTranslated) {
    HWND a = Make("A");
    ValidateRect(a, nullptr);
    SetFocus(a);
    desktop.Add("key q");
    desktop.Add("key RETURN");
    wintest::Received().clear();
    Loop();
    EXPECT_EQ(wintest::Received(),
              (std::vector<std::string>{"A 256 81", "A 258 113", "A 257 81", "A 256 13", "A 258 13", "A 257 13"}));
}

TEST(WinHeadless, BoxesGoToTheErrorStreamWithTheirDefaultButton) {
    win::ResetModel();
    win::HeadlessDesktop headless;
    win::SetDesktop(&headless);
    ::testing::internal::CaptureStderr();
    int a = MessageBox(0, "Invalid Value for Argument '-l'", "Event Agent", MB_ICONEXCLAMATION);
    int b = MessageBox(0, "Usage: X\r\n\r\nNotes:\tl\r\n", "Event Agent", MB_YESNO | MB_DEFBUTTON2);
    std::string err = ::testing::internal::GetCapturedStderr();
    win::SetDesktop(nullptr);
    EXPECT_EQ(a, IDOK);
    EXPECT_EQ(b, IDNO);
    EXPECT_EQ(err, "Event Agent: Invalid Value for Argument '-l'\nEvent Agent: Usage: X\n\nNotes:\tl\n");
}

TEST(WinHeadless, WaitsForTimersOnTheRealClockAndQuitsWithNothingToWaitFor) {
    win::ResetModel();
    win::UseSystemClock();
    win::HeadlessDesktop headless;
    win::SetDesktop(&headless);
    static int ticks = 0;
    ticks = 0;
    UINT id = SetTimer(0, 0, 20, [](HWND, UINT, UINT id, DWORD) {
        if (++ticks == 2) KillTimer(0, id);
    });
    ASSERT_NE(id, 0u);
    const DWORD start = GetTickCount();
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
    EXPECT_EQ(ticks, 2);
    EXPECT_GE(GetTickCount() - start, 40u);
    win::SetDesktop(nullptr);
}

class WinDesktopEnv : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("KUV_DESKTOP");
        had_ = old != nullptr;
        if (old) saved_ = old;
    }
    void TearDown() override {
        if (had_) ::setenv("KUV_DESKTOP", saved_.c_str(), 1);
        else ::unsetenv("KUV_DESKTOP");
    }
    bool had_ = false;
    std::string saved_;
};

TEST_F(WinDesktopEnv, NamesTheDesktopOrNone) {
    ::unsetenv("KUV_DESKTOP");
    EXPECT_EQ(win::DesktopFromEnvironment(), nullptr);
    ::setenv("KUV_DESKTOP", "", 1);
    EXPECT_EQ(win::DesktopFromEnvironment(), nullptr);
    ::setenv("KUV_DESKTOP", "headless", 1);
    auto d = win::DesktopFromEnvironment();
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
    ::setenv("KUV_DESKTOP", "bogus", 1);
    ::testing::internal::CaptureStderr();
    d = win::DesktopFromEnvironment();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown desktop 'bogus'"), std::string::npos);
    EXPECT_NE(dynamic_cast<win::HeadlessDesktop*>(d.get()), nullptr);
}

TEST_F(WinDesktopEnv, ScriptedFromAFileWithItsLogBesideIt) {
    kuvtest::TempDir dir("kuvwin");
    const std::string script = dir.path() + "/script";
    std::ofstream(script) << "# answers\nbox YES\n";
    ::setenv("KUV_DESKTOP", ("scripted:" + script).c_str(), 1);
    auto d = win::DesktopFromEnvironment();
    auto* scripted = dynamic_cast<win::ScriptedDesktop*>(d.get());
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->StepsLeft(), 1u);
    win::SetDesktop(scripted);
    EXPECT_EQ(MessageBox(0, "Sure?", "Q", MB_YESNO | MB_DEFBUTTON2), IDYES);
    win::SetDesktop(nullptr);
    std::ifstream in(script + ".log");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "box \"Q\" \"Sure?\" 0x104 -> YES\n");
}

}  // namespace
