// KRTL: its ordinals, the item expression, icon libraries (and damaged ones),
// program starts, and the dialog, message-box and font operations.
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "netlib/krtl/iconlib.h"
#include "netlib/krtl/krtl.h"
#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"
#include "platform/workstation/workstation.h"

namespace {

using win::ProgramInstance;

class Krtl : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        library = LoadLibrary("KRTL");
        ASSERT_GT(library, 32);
    }
    HINSTANCE library = 0;
};

TEST_F(Krtl, EveryListedOrdinalResolvesToItsFunction) {
    for (const krtl::Ordinal& o : krtl::kOrdinals) {
        FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCE(o.ordinal));
        EXPECT_NE(byOrdinal, nullptr) << o.ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(library, o.name)) << o.name;
    }
    EXPECT_EQ(std::size(krtl::kOrdinals), 35u);
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(12)), reinterpret_cast<FARPROC>(&NetInit));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(15)), reinterpret_cast<FARPROC>(&NetGetUserId));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(31)), reinterpret_cast<FARPROC>(&NetCheckAccess));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(70)), reinterpret_cast<FARPROC>(&StartProgram));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(88)), reinterpret_cast<FARPROC>(&ShowMessageBox));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(301)), reinterpret_cast<FARPROC>(&EvalItemExpression));
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&NetInit), &info));
    EXPECT_NE(std::string(info.dli_fname).find("libKRTL.so"), std::string::npos) << "the library is KRTL's copy";
    krtl::Imports im;
    EXPECT_TRUE(krtl::BindKrtl(im));
    EXPECT_EQ(reinterpret_cast<FARPROC>(im.EvalItemExpression), reinterpret_cast<FARPROC>(&EvalItemExpression));
    char text[16] = "  C:\\X \t";
    EXPECT_STREQ(im.TrimText(text), "C:\\X") << "ordinal 7 trims in place";
}

TEST_F(Krtl, OrdinalsNotListedGiveNone) {
    for (WORD ordinal : {0, 1, 2, 4, 5, 6, 8, 11, 16, 23, 27, 32, 40, 42, 46, 53, 62, 71, 87, 89, 299, 304, 305, 307, 65535})
        EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(ordinal)), nullptr) << ordinal;
    EXPECT_EQ(GetProcAddress(library, "netinit"), nullptr) << "names are exact";
    EXPECT_EQ(GetModuleHandle("krtl"), GetModuleHandle("KRTL"));
}

int16_t Eval(const char* e, std::initializer_list<int16_t> v) {
    auto it = v.begin();
    int16_t x[8];
    for (int i = 0; i < 8; ++i) x[i] = it != v.end() ? *it++ : -1;
    return EvalItemExpression(e, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
}

TEST(KrtlExpression, ErrorCodes) {
    struct Case {
        const char* expression;
        int16_t code;
    } cases[] = {
        {"users|managers", 10},    {"Users + Group", 10},   {"users & groups", 20}, {"users|groups;", 20},
        {"users groups", 20},      {"", 30},               {"   ", 30},           {nullptr, 30},
        {"(users|groups", 40},     {"((users)", 40},        {"(users groups)", 40}, {"users)", 60},
        {"(users))", 60},          {"users|", 70},          {"+groups", 70},        {"()", 70},
        {"users||groups", 70},     {"users+(|dir)", 70},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression, {}), c.code) << (c.expression ? c.expression : "null");
    EXPECT_EQ(Eval("users", {-1, -1, -1, -1, 2}), 50) << "a value other than -1, 0 and 1";
    EXPECT_EQ(Eval("network", {-1, -1, -1, -1, 2}), 1) << "an unused value is not looked at";
}

TEST(KrtlExpression, PrecedenceParenthesesAndNeutralValues) {
    // network, stations, hardware, groups, users, file, dir, context
    struct Case {
        const char* expression;
        std::initializer_list<int16_t> values;
        int16_t want;
    } cases[] = {
        {"network|stations+hardware", {1, 0, 0}, 1},  // '+' binds tighter: 1 | (0+0)
        {"(network|stations)+hardware", {1, 0, 0}, 0},
        {"network+stations|hardware", {0, 1, 1}, 1},  // (0+1) | 1
        {"network+(stations|hardware)", {0, 1, 1}, 0},
        {"NETWORK + Stations", {1, 1}, 1},
        {"users+groups", {-1, -1, -1, 0, -1}, 0},  // a neutral value leaves the other
        {"users+groups", {-1, -1, -1, -1, 1}, 1},
        {"users|groups", {-1, -1, -1, 0, -1}, 0},
        {"users|groups", {-1, -1, -1, 1, -1}, 1},
        {"users|groups", {-1, -1, -1, -1, -1}, 1},  // all neutral
        {" ( ( dir ) ) ", {-1, -1, -1, -1, -1, -1, 0}, 0},
        {"\tcontext", {-1, -1, -1, -1, -1, -1, -1, 1}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.expression, c.values), c.want) << c.expression;
}

TEST(KrtlExpression, TheDefaultExpression) {
    const char* def = "network|stations|hardware|groups|users|file|dir|context";
    EXPECT_EQ(Eval(def, {-1, -1, -1, -1, -1, -1, -1, -1}), 1) << "no list assigned: shown";
    EXPECT_EQ(Eval(def, {0, -1, -1, -1, -1, -1, -1, -1}), 0) << "the one assigned list fails: hidden";
    EXPECT_EQ(Eval(def, {0, -1, -1, 1, -1, -1, -1, -1}), 1) << "one of two assigned lists admits";
    EXPECT_EQ(Eval(def, {0, 0, 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(Eval(def, {-1, -1, -1, -1, -1, -1, -1, 1}), 1);
}

// ---- Icon libraries ---------------------------------------------------------------------

krtl::LibraryIcon Icon(const std::string& name, int size, uint8_t fill) {
    krtl::LibraryIcon i{name, size, size, {}, {}};
    i.andMask.assign(size_t(size * size / 8), fill);
    i.colors.assign(size_t(size * size / 2), uint8_t(~fill));
    return i;
}

std::vector<krtl::LibraryFolder> Folders() {
    return {{"Programs", {Icon("Editor", 32, 1), Icon("Mail", 16, 2)}},
            {"Tools", {Icon("Disk", 32, 3)}},
            {"Empty", {}}};
}

class KrtlIcons : public Krtl {
protected:
    std::string Write(const std::vector<uint8_t>& bytes, const char* name = "lib.qil") {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    // ReadIconLibrary and IconFolderCount of a file, and the table's entries as (name, icons).
    std::vector<std::pair<std::string, std::vector<std::string>>> Read(const std::string& path, int16_t* count) {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        HFILE f = _lopen(path.c_str(), OF_READ);
        EXPECT_NE(f, HFILE_ERROR);
        HGLOBAL table = ReadIconLibrary(f);
        *count = IconFolderCount(f);
        _lclose(f);
        if (!table) return out;
        const auto* t = static_cast<const uint8_t*>(GlobalLock(table));
        for (size_t e = 0; t[e * 36 + 2]; ++e) {
            uint16_t n;
            std::memcpy(&n, t + e * 36, 2);
            HGLOBAL block;
            std::memcpy(&block, t + e * 36 + 34, 2);
            std::vector<std::string> icons;
            const auto* b = static_cast<const uint8_t*>(GlobalLock(block));
            for (uint16_t i = 0; i < n; ++i) icons.emplace_back(reinterpret_cast<const char*>(b + i * 40 + 4));
            GlobalUnlock(block);
            out.emplace_back(reinterpret_cast<const char*>(t + e * 36 + 2), icons);
        }
        GlobalUnlock(table);
        FreeIconLibrary(table);
        return out;
    }
    kuvtest::TempDir dir{"kuvicons"};
};

TEST_F(KrtlIcons, RoundTrip) {
    const std::vector<uint8_t> bytes = krtl::BuildIconLibrary(Folders());
    std::vector<krtl::LibraryFolder> back;
    ASSERT_TRUE(krtl::ParseIconLibrary(bytes, back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].icons[1].name, "Mail");
    EXPECT_EQ(back[0].icons[1].colors, Icon("Mail", 16, 2).colors);
    const std::string path = Write(bytes);
    const size_t blocks = win::LiveGlobalBlocks();
    int16_t count = 0;
    auto table = Read(path, &count);
    EXPECT_EQ(count, 3);
    using Entry = std::pair<std::string, std::vector<std::string>>;
    EXPECT_EQ(table, (std::vector<Entry>{{"Programs", {"Editor", "Mail"}}, {"Tools", {"Disk"}}, {"Empty", {}}}));
    EXPECT_EQ(win::LiveGlobalBlocks(), blocks) << "FreeIconLibrary freed the table and every folder's block";
    HICON mail = LoadLibraryIcon(ProgramInstance(), path.c_str(), "programs", "MAIL");
    ASSERT_NE(mail, 0);
    EXPECT_EQ(win::IconSize(mail).cx, 16);
    EXPECT_TRUE(DestroyIcon(mail));
    EXPECT_EQ(LoadLibraryIcon(ProgramInstance(), path.c_str(), "Tools", "Mail"), 0) << "not in that folder";
    EXPECT_EQ(LoadLibraryIcon(ProgramInstance(), path.c_str(), "None", "Disk"), 0);
    EXPECT_EQ(LoadLibraryIcon(ProgramInstance(), (dir.path() + "/missing.qil").c_str(), "Tools", "Disk"), 0);
    // A FIFO is no icon library and is not waited on.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.qil").c_str(), 0644), 0);
    EXPECT_EQ(LoadLibraryIcon(ProgramInstance(), (dir.path() + "/pipe.qil").c_str(), "Tools", "Disk"), 0);
    EXPECT_EQ(_lopen((dir.path() + "/pipe.qil").c_str(), OF_READ), HFILE_ERROR);
    FreeIconLibrary(0);
}

void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(KrtlIcons, ShortAndDamagedFilesGiveNothing) {
    const std::vector<uint8_t> good = krtl::BuildIconLibrary(Folders());
    const size_t folders = 24, icons = 24 + 3 * 40;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"another version", [](auto& b) { Set16(b, 4, 2); }},
        {"too many folders", [](auto& b) { Set16(b, 6, 1025); }},
        {"folder table past the end", [&](auto& b) { Set32(b, 8, uint32_t(b.size() - 20)); }},
        {"folder table offset wraps", [](auto& b) { Set32(b, 8, 0xFFFFFFF0u); }},
        {"icon count past the table", [](auto& b) { Set32(b, 12, 60000); }},
        {"too many icons", [](auto& b) { Set32(b, 12, 70000); }},
        {"icon table past the end", [&](auto& b) { Set32(b, 16, uint32_t(b.size())); }},
        {"folder name without its NUL", [&](auto& b) { std::memset(&b[folders], 'A', 32); }},
        {"empty folder name", [&](auto& b) { b[folders] = 0; }},
        {"folder's icons past the table", [&](auto& b) { Set32(b, folders + 36, 2); }},
        {"folders sharing icons", [&](auto& b) { Set32(b, folders + 40 + 36, 0); Set16(b, folders + 40 + 32, 2); }},
        {"icon name without its NUL", [&](auto& b) { std::memset(&b[icons], 'B', 32); }},
        {"icon of a size not allowed", [&](auto& b) { Set16(b, icons + 32, 20); }},
        {"icon data size wrong", [&](auto& b) { Set32(b, icons + 40, 100); }},
        {"icon data past the end", [&](auto& b) { Set32(b, icons + 36, uint32_t(b.size() - 10)); }},
        {"icon data offset wraps", [&](auto& b) { Set32(b, icons + 36, 0xFFFFFFFFu); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        const std::string path = Write(bad);
        int16_t count = -1;
        EXPECT_TRUE(Read(path, &count).empty());
        EXPECT_EQ(count, 0);
        EXPECT_EQ(LoadLibraryIcon(ProgramInstance(), path.c_str(), "Programs", "Editor"), 0);
        std::vector<krtl::LibraryFolder> back;
        EXPECT_FALSE(krtl::ParseIconLibrary(bad, back));
    }
    // Every shorter file than the whole is no icon library.
    for (size_t n = 0; n < good.size(); n += 7) {
        const std::string path = Write(std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        int16_t count = -1;
        EXPECT_TRUE(Read(path, &count).empty()) << n;
        EXPECT_EQ(count, 0) << n;
    }
    std::vector<uint8_t> huge = good;
    huge.resize(krtl::kIconLibraryLargest + 1);
    int16_t count = -1;
    EXPECT_TRUE(Read(Write(huge), &count).empty()) << "larger than an icon library can be";
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

// ---- Program starts ------------------------------------------------------------------------

class KrtlStart : public Krtl {
protected:
    static bool Ends(UINT instance) {
        for (int i = 0; i < 500; ++i) {
            TASKENTRY te;
            bool found = false;
            for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te)) found = found || te.hInst == instance;
            if (!found) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static bool Exists(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    }
    kuvtest::TempDir dir{"kuvstart"};
};

TEST_F(KrtlStart, AMissingProgramGivesItsErrorAndAShortOneIsSeenToEnd) {
    EXPECT_LE(StartProgram("no-such-program-anywhere -x", ""), 32u);
    EXPECT_EQ(StartProgram("", ""), 2u);
    EXPECT_EQ(StartProgram("   ", nullptr), 2u);
    EXPECT_EQ(StartProgram(nullptr, nullptr), 2u);
    EXPECT_EQ(StartProgram("true", (dir.path() + "/none").c_str()), 3u) << "a directory that does not exist";
    const UINT instance = StartProgram("sleep 0.2", "");
    ASSERT_GT(instance, 32u);
    TASKENTRY te;
    bool found = false;
    for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te)) found = found || te.hInst == instance;
    EXPECT_TRUE(found) << "the task walk sees it run";
    EXPECT_TRUE(Ends(instance)) << "and end";
}

TEST_F(KrtlStart, TheCommandIsAnArgumentVectorNeverAShellLine) {
    const UINT instance = StartProgram("touch \"two words\" $(id);x `id` >out", dir.path().c_str());
    ASSERT_GT(instance, 32u);
    ASSERT_TRUE(Ends(instance));
    for (const char* name : {"two words", "$(id);x", "`id`", ">out"}) EXPECT_TRUE(Exists(dir.path() + "/" + name)) << name;
    EXPECT_FALSE(Exists(dir.path() + "/out"));
}

TEST_F(KrtlStart, ACommandIsTakenToTheFieldsSizeOnly) {
    std::string command = "touch " + std::string(200, 'a');
    const UINT instance = StartProgram(command.c_str(), dir.path().c_str());
    ASSERT_GT(instance, 32u);
    ASSERT_TRUE(Ends(instance));
    EXPECT_TRUE(Exists(dir.path() + "/" + std::string(127 - 6, 'a')));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_NE(std::string(cwd), dir.path()) << "the program's own directory is back";
}

// ---- Dialogs, boxes, windows, fonts ----------------------------------------------------------

TEST_F(Krtl, ShowMessageBoxIsThePlatformsBox) {
    desktop.Add("box NO");
    EXPECT_EQ(ShowMessageBox(0, "Delete the job?", "Scheduler", MB_YESNO | MB_ICONEXCLAMATION | MB_SYSTEMMODAL), IDNO);
    EXPECT_EQ(ShowMessageBox(0, nullptr, nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(desktop.LogLines("box"), (std::vector<std::string>{"box \"Scheduler\" \"Delete the job?\" 0x1034 -> NO",
                                                                  "box \"\" \"\" 0x40 -> OK"}));
}

TEST_F(Krtl, CenterDialogOverAWindowOrTheScreenAndKeptOnIt) {
    HWND main = CreateWindow("Logging", "Main", WS_OVERLAPPEDWINDOW, 100, 50, 300, 200, 0, 0, Instance(), nullptr);
    HWND dlg = CreateWindow("Logging", "Dialog", WS_POPUP, 0, 0, 100, 60, main, 0, Instance(), nullptr);
    struct Case {
        HWND over;
        int x, y;
    } cases[] = {{main, 200, 120}, {GetDesktopWindow(), 270, 210}, {0, 270, 210}};
    for (const auto& c : cases) {
        ASSERT_TRUE(CenterDialog(dlg, c.over));
        RECT r;
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.right - r.left, 100) << "the size stays";
    }
    MoveWindow(main, 560, 440, 300, 200, FALSE);
    CenterDialog(dlg, main);
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 540) << "kept on the screen";
    EXPECT_EQ(r.top, 420);
}

TEST_F(Krtl, DefaultDialogHandlerLeavesOkAndCancelToTheDialogAndEndsOnClose) {
    static const win::DialogTemplate t = {.style = WS_POPUP | WS_CAPTION, .cx = 100, .cy = 40, .caption = "Job",
                                          .items = {{"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 4, 40, 14},
                                                    {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 50, 4, 40, 14}}};
    auto proc = [](HWND d, UINT m, WPARAM wp, LPARAM lp) -> BOOL {
        return DefaultDialogHandler(ProgramInstance(), d, m, wp, lp);
    };
    desktop.Add("click 1");
    desktop.Add("click 2");
    desktop.Add("close");
    EXPECT_EQ(DialogBoxIndirectParam(ProgramInstance(), &t, 0, proc, 0), IDCANCEL);
    EXPECT_EQ(desktop.LogLines("end dialog").size(), 1u) << "OK and Cancel did not end it";
}

TEST_F(Krtl, TheAboutBoxShowsItsTextsAndWithTheFlagTheIdentity) {
    kuvtest::TempDir dir("kuvabout");
    std::ofstream(dir.path() + "/env") << "V_USER=alice\nV_SERVER=FS1\nV_STATION=WS07\n";
    std::ofstream(dir.path() + "/host.ini") << "[dos]\nenvironment=" << dir.path() << "/env\n";
    const char* old = std::getenv("KUV_HOST");
    const std::string saved = old ? old : "";
    ::setenv("KUV_HOST", (dir.path() + "/host.ini").c_str(), 1);
    ws::ResetProfile();
    ResetMasterEnvironment();
    NetInit();
    desktop.Add("click 1");
    EXPECT_EQ(ShowAboutBox(ProgramInstance(), "Velmo Scheduler", "Version 5.0a", "Line one", "Line two", "About Velmo",
                           1),
              IDOK);
    auto texts = desktop.LogLines("text #");
    for (const char* want : {"text #100 \"Velmo Scheduler\"", "text #101 \"Version 5.0a\"", "text #102 \"Line one\"",
                             "text #103 \"Line two\"", "text #104 \"User: alice  Server: FS1  Station: WS07\""})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    EXPECT_EQ(desktop.LogLines("dialog"), (std::vector<std::string>{"dialog \"About Velmo\""}));
    desktop.Add("key RETURN");
    EXPECT_EQ(ShowAboutBox(ProgramInstance(), "X", "", "", "", "About", 0), IDOK);
    texts = desktop.LogLines("text #104");
    EXPECT_EQ(texts.size(), 1u) << "without the flag no identity line";
    if (old) ::setenv("KUV_HOST", saved.c_str(), 1);
    else ::unsetenv("KUV_HOST");
    ws::ResetProfile();
    ResetMasterEnvironment();
    NetInit();
}

TEST_F(Krtl, PrepareMainWindowGivesAClassWithoutIconTheProgramsIcon) {
    static const BYTE mask[128] = {};
    static const win::ResourceTable resources = {.icons = {{"APP", 32, 32, mask, nullptr}}};
    static const win::ModuleDefinition module = {"Tester", {}, &resources};
    HINSTANCE instance = win::RegisterProgramModule(&module);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Panel";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("Panel", "Panel", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, instance, nullptr);
    PrepareMainWindow(w);
    EXPECT_EQ(GetClassWord(w, GCW_HICON), LoadIcon(instance, "APP"));
    SetClassWord(w, GCW_HICON, 0x1234);
    PrepareMainWindow(w);
    EXPECT_EQ(GetClassWord(w, GCW_HICON), 0x1234) << "an icon the class has stays";
    PrepareMainWindow(0);
}

TEST_F(Krtl, CreatePointFontByFaceAndSize) {
    HDC dc = GetDC(0);
    struct Case {
        int16_t points;
        int height;
    } cases[] = {{8, 11}, {10, 13}, {6, 8}};
    for (const auto& c : cases) {
        HFONT f = CreatePointFont(dc, 0, "MS Sans Serif", c.points, 0);
        EXPECT_EQ(win::FontFace(f), "MS Sans Serif");
        EXPECT_EQ(win::FontHeight(f), c.height) << c.points;
        LOGFONT lf;
        GetObject(f, sizeof lf, &lf);
        EXPECT_EQ(lf.lfHeight, -c.height) << "a character height";
        DeleteObject(f);
    }
    HFONT f = CreatePointFont(dc, dc, nullptr, 8, 0);
    EXPECT_EQ(win::FontFace(f), "System");
    DeleteObject(f);
    ReleaseDC(0, dc);
}

}  // namespace
