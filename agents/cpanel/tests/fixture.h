#pragma once
// The control panel's test fixture: a fresh model with a scripted desktop, a
// workstation whose Windows directory is C:\WIN in a temporary directory, the
// program's module, a fresh item table and a recording evaluator.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "agents/cpanel/cpanel.h"
#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"
#include "platform/workstation/workstation.h"

namespace cpaneltest {

// What the recording evaluator was given, one line per call.
inline std::vector<std::string>& Evaluated() {
    static std::vector<std::string> v;
    return v;
}
inline int16_t& EvaluatorAnswer() {
    static int16_t a = 1;
    return a;
}
inline int16_t RecordingEvaluator(const char* e, int16_t n, int16_t s, int16_t h, int16_t g, int16_t u, int16_t f,
                                  int16_t d, int16_t c) {
    std::ostringstream o;
    o << '"' << (e ? e : "") << "\" " << n << ' ' << s << ' ' << h << ' ' << g << ' ' << u << ' ' << f << ' ' << d
      << ' ' << c;
    Evaluated().push_back(o.str());
    return EvaluatorAnswer();
}
// List tests that admit a list holding "YES".
inline int16_t HasYes(const char* list) { return std::string(list ? list : "").find("YES") != std::string::npos; }

inline HICON& LibraryIconAnswer() {
    static HICON a = 0;
    return a;
}
inline HICON StubLibraryIcon(HINSTANCE, const char*, const char*, const char*) { return LibraryIconAnswer(); }

class Panel : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        for (const char* d : {"/c", "/c/WIN", "/c/WIN/SYSTEM", "/c/LAYOUTS"}) ::mkdir((dir.path() + d).c_str(), 0755);
        const char* old = std::getenv("KUV_HOST");
        had_ = old != nullptr;
        if (old) saved_ = old;
        WriteProfile("");
        cpanel::ProgramInstanceHandle = win::RegisterProgramModule(&cpanel::Module());
        cpanel::ResetItems();
        cpanel::FreeTextRing();
        cpanel::FailTextRingForTests(false);
        cpanel::ExpressionFailed = 0;
        cpanel::Evaluation = {};
        cpanel::Evaluation.InUserList = HasYes;
        cpanel::Evaluation.InGroupList = HasYes;
        cpanel::Evaluation.InStationList = HasYes;
        cpanel::Evaluation.InNetworkList = HasYes;
        cpanel::Evaluation.InHardwareList = HasYes;
        cpanel::Evaluation.InContextList = HasYes;
        cpanel::Evaluation.Evaluate = RecordingEvaluator;
        cpanel::LibraryIconLoader = StubLibraryIcon;
        Evaluated().clear();
        EvaluatorAnswer() = 1;
        LibraryIconAnswer() = 0;
        ::setenv("CPANEL_APPLET_LOG", (dir.path() + "/applets.log").c_str(), 1);
        cpanel::ReadEvaluationSettings();
    }
    void TearDown() override {
        for (HINSTANCE l : libraries_) FreeLibrary(l);
        cpanel::FreeWorkingCopies();
        cpanel::FreeTextRing();
        ::unsetenv("CPANEL_APPLET_LOG");
        if (had_) ::setenv("KUV_HOST", saved_.c_str(), 1);
        else ::unsetenv("KUV_HOST");
        ws::ResetProfile();
        Model::TearDown();
    }
    void WriteProfile(const std::string& more) {
        std::ofstream(dir.path() + "/host.ini") << "[drives]\nC=" << dir.path() << "/c\n[windows]\ndirectory=C:\\WIN\n"
                                                << more;
        ::setenv("KUV_HOST", (dir.path() + "/host.ini").c_str(), 1);
        ws::ResetProfile();
    }
    std::string Host(const std::string& rel) const { return dir.path() + "/c/" + rel; }
    void Write(const std::string& rel, const std::string& text) const { std::ofstream(Host(rel)) << text; }
    std::string Read(const std::string& rel) const {
        std::ifstream in(Host(rel));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A control-panel library of the tests (or MAIN.CPL) copied into C:\WIN\SYSTEM, or elsewhere below C:.
    void InstallApplet(const std::string& file, const std::string& to = "WIN/SYSTEM") const {
        const std::string from = file == "MAIN.CPL" ? std::string(KUV_LIB_DIR) + "/MAIN.CPL"
                                                    : std::string(KUV_APPLET_DIR) + "/" + file;
        std::filesystem::copy_file(from, Host(to + "/" + file), std::filesystem::copy_options::overwrite_existing);
    }
    // An installed library of C:\WIN\SYSTEM loaded as the applet search loads it
    // (the icons of a library come only from a loaded one); freed at the end.
    void LoadInstalledApplet(const std::string& file) {
        const HINSTANCE l = LoadLibrary(("C:\\WIN\\SYSTEM\\" + file).c_str());
        ASSERT_GT(l, 32) << file;
        libraries_.push_back(l);
    }
    std::vector<std::string> AppletLog() const {
        std::ifstream in(dir.path() + "/applets.log");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    void ClearAppletLog() const { std::ofstream(dir.path() + "/applets.log", std::ios::trunc); }
    // An item in the next slot as an applet would leave it, its icon from a library of the tests.
    int AddItem(const char* name, const char* file = "TESTA.CPL") {
        const int i = int(cpanel::ItemCount++);
        cpanel::ItemRecord& r = cpanel::ItemTable[i];
        r = cpanel::ItemRecord{};
        cpanel::SetField(r.ItemName, name);
        cpanel::SetField(r.OriginalName, name);
        cpanel::SetField(r.ItemInfo, (std::string("Info of ") + name).c_str());
        cpanel::SetField(r.AppletInfo, r.ItemInfo);
        for (char* p : {r.AppletPath, r.LoadPath, r.IconPath}) cpanel::CopyField(p, 80, "C:\\WIN\\SYSTEM\\");
        for (char* p : {r.AppletFileName, r.LoadFileName, r.IconFileName}) cpanel::CopyField(p, 13, file);
        r.Icon = r.AppletIcon = HICON(0x4000 + i);
        r.AppletNumber = uint16_t(i);
        return i;
    }
    std::vector<std::string> Boxes() const { return desktop.LogLines("box "); }

    kuvtest::TempDir dir{"cpanel"};
    std::vector<HINSTANCE> libraries_;
    bool had_ = false;
    std::string saved_;
};

}  // namespace cpaneltest
