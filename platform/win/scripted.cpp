// The scripted desktop: a script of steps stands in for the person, and a log
// keeps what the program showed.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>

#include "platform/win/internal.h"

namespace win {
namespace {

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct ButtonName {
    const char* name;
    int id;
};
constexpr ButtonName kButtons[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"ABORT", IDABORT}, {"RETRY", IDRETRY},
                                   {"IGNORE", IDIGNORE}, {"YES", IDYES},       {"NO", IDNO}};

std::string NameOfButton(int id) {
    for (const auto& b : kButtons)
        if (b.id == id) return b.name;
    return std::to_string(id);
}

int ButtonFromName(const std::string& name) {
    std::string n = detail::Upper(name);
    if (n.compare(0, 2, "ID") == 0) n = n.substr(2);
    for (const auto& b : kButtons)
        if (n == b.name) return b.id;
    return 0;
}

bool BoxHasButton(UINT style, int id) {
    switch (style & MB_TYPEMASK) {
        case MB_OK: return id == IDOK;
        case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return id == IDABORT || id == IDRETRY || id == IDIGNORE;
        case MB_YESNOCANCEL: return id == IDYES || id == IDNO || id == IDCANCEL;
        case MB_YESNO: return id == IDYES || id == IDNO;
        case MB_RETRYCANCEL: return id == IDRETRY || id == IDCANCEL;
        default: return false;
    }
}

bool ParseNumber(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The first word and the rest of a line.
void SplitWord(const std::string& line, std::string& word, std::string& rest) {
    size_t sp = line.find_first_of(" \t");
    word = line.substr(0, sp);
    size_t b = sp == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", sp);
    rest = b == std::string::npos ? "" : line.substr(b);
}

std::string Caption(HWND hwnd) {
    char text[256];
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// A control of the window (or of one of its controls) by id.
HWND FindControl(HWND window, int id) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id) return c;
    }
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (HWND inner = FindControl(c, id)) return inner;
    return 0;
}

void Click(HWND hwnd, POINT p, bool twice) {
    const LPARAM at = MAKELPARAM(WORD(p.x), WORD(p.y));
    PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(hwnd, WM_LBUTTONUP, 0, at);
    if (twice) {
        PostMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessage(hwnd, WM_LBUTTONUP, 0, at);
    }
}

// Where a list box shows an item, scrolled into view first; false when it has no such item.
bool ItemPoint(HWND list, long item, POINT& p) {
    RECT r;
    if (SendMessage(list, LB_GETITEMRECT, WPARAM(item), LPARAM(&r)) == LB_ERR) return false;
    RECT client;
    GetClientRect(list, &client);
    if (r.top < 0 || r.bottom > client.bottom) {
        SendMessage(list, LB_SETTOPINDEX, WPARAM(item), 0);
        SendMessage(list, LB_GETITEMRECT, WPARAM(item), LPARAM(&r));
    }
    p = POINT{r.left + 1, r.top + 1};
    return true;
}

struct KeyName {
    const char* name;
    WPARAM vk;
};
constexpr KeyName kKeys[] = {{"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
                             {"TAB", VK_TAB},       {"SPACE", VK_SPACE},  {"BACK", VK_BACK},     {"DELETE", VK_DELETE},
                             {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},  {"UP", VK_UP},         {"DOWN", VK_DOWN},
                             {"HOME", VK_HOME},     {"END", VK_END},      {"F1", VK_F1}};

}  // namespace

ScriptedDesktop::ScriptedDesktop(std::vector<std::string> steps) {
    for (const auto& s : steps) Add(s);
    UseManualClock(GetTickCount());
}

ScriptedDesktop::ScriptedDesktop(const std::string& scriptPath, const std::string& logPath) : logPath_(logPath) {
    std::ifstream in(scriptPath);
    std::string line;
    while (std::getline(in, line)) Add(line);
    UseManualClock(GetTickCount());
}

ScriptedDesktop::~ScriptedDesktop() {
    if (&CurrentDesktop() == this) SetDesktop(nullptr);
    UseSystemClock();
}

void ScriptedDesktop::Add(const std::string& step) {
    std::string s = Trimmed(step);
    if (s.empty() || s[0] == '#') return;
    steps_.push_back(s);
}

size_t ScriptedDesktop::StepsLeft() const { return steps_.size() - next_; }

std::vector<std::string> ScriptedDesktop::LogLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log_)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

void ScriptedDesktop::Note(const std::string& line) {
    log_.push_back(line);
    if (!logPath_.empty()) {
        if (std::FILE* f = std::fopen(logPath_.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

int ScriptedDesktop::MessageBox(const MessageBoxRequest& box) {
    int answer = DefaultButton(box.style);
    if (next_ < steps_.size()) {
        std::string word, rest;
        SplitWord(steps_[next_], word, rest);
        if (detail::Upper(word) == "BOX") {
            ++next_;
            int chosen = ButtonFromName(rest);
            if (chosen && BoxHasButton(box.style, chosen)) answer = chosen;
            else Note("! box " + rest + ": not a button of this box");
        }
    }
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", box.style);
    Note("box \"" + OneLine(box.caption) + "\" \"" + OneLine(box.text) + "\" " + style + " -> " +
         NameOfButton(answer));
    return answer;
}

void ScriptedDesktop::Ctl3dCalled(const char* call, BOOL answer) {
    Note("ctl3d " + std::string(call) + " -> " + std::to_string(answer));
}

void ScriptedDesktop::Beep(UINT type) { Note("beep " + std::to_string(type)); }

BOOL ScriptedDesktop::Help(HWND, const char* file, UINT command, DWORD data) {
    Note("help " + std::string(file ? file : "") + " " + std::to_string(command) + " " + std::to_string(data));
    return TRUE;
}

void ScriptedDesktop::DialogStarted(HWND dialog) { Note("dialog \"" + Caption(dialog) + "\""); }

void ScriptedDesktop::DialogEnded(HWND dialog, int result) {
    Note("end dialog \"" + Caption(dialog) + "\" -> " + std::to_string(result));
}

void ScriptedDesktop::Drawn(HWND hwnd, const DrawOp& op) {
    if (op.kind != DrawOp::Kind::Text) return;
    const bool child = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    std::string where = child ? "#" + std::to_string(GetDlgCtrlID(hwnd)) : "\"" + Caption(hwnd) + "\"";
    Note("text " + where + " \"" + OneLine(op.text) + "\"");
}

bool ScriptedDesktop::Idle(const IdleState& state) {
    if (serveUntil_ && !state.modalDialog) {
        const long long left = serveUntil_ - SteadyMs();
        if (left > 0) {
            if (state.wakeFd >= 0) {
                pollfd p{state.wakeFd, POLLIN, 0};
                if (::poll(&p, 1, int(left)) > 0) return true;  // the loop serves it
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(left));
            }
        }
        serveUntil_ = 0;
    }
    if (next_ < steps_.size()) {
        std::string step = steps_[next_++];
        Note("> " + step);
        Perform(step, state);
        return true;
    }
    if (state.modalDialog) {
        Note("end of script: " + detail::CancelWaitingDialog(state.modalDialog, cancelled_));
        return true;
    }
    if (!quitAsked_) {
        quitAsked_ = true;
        Note("end of script: quit");
        PostQuitMessage(0);
        return true;
    }
    return false;
}

bool ScriptedDesktop::Perform(const std::string& step, const IdleState& state) {
    std::string word, rest;
    SplitWord(step, word, rest);
    word = detail::Upper(word);
    const HWND active = state.active;
    auto fail = [this, &step](const std::string& why) {
        Note("! " + step + ": " + why);
        return false;
    };
    auto control = [&](const std::string& idText, HWND& out) {
        long id = 0;
        if (!ParseNumber(idText, id)) return fail("not a control id");
        out = FindControl(active, int(id));
        if (!out) return fail("no such control");
        if (!IsWindowVisible(out) || !IsWindowEnabled(out)) return fail("control hidden or disabled");
        return true;
    };
    if (word == "CLICK") {
        HWND c;
        if (!control(rest, c)) return false;
        Click(c, POINT{1, 1}, false);
        return true;
    }
    if (word == "SELECT" || word == "DBLCLICK") {
        std::string idText, itemText;
        SplitWord(rest, idText, itemText);
        HWND c;
        if (!control(idText, c)) return false;
        long item = -1;
        if (!itemText.empty() && !ParseNumber(itemText, item)) return fail("not an item number");
        if (itemText.empty()) {
            if (word == "SELECT") return fail("no item");
            Click(c, POINT{1, 1}, true);
            return true;
        }
        char cls[32];
        GetClassName(c, cls, sizeof cls);
        HWND list = c;
        if (detail::SameText(cls, "COMBOBOX")) {
            list = GetDlgItem(c, kComboListId);
            SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
        } else if (!detail::SameText(cls, "LISTBOX")) {
            return fail("not a list");
        }
        POINT p;
        if (!list || !ItemPoint(list, item, p)) return fail("no such item");
        Click(list, p, word == "DBLCLICK");
        return true;
    }
    if (word == "TYPE") {
        std::string idText, text;
        SplitWord(rest, idText, text);
        HWND c;
        if (!control(idText, c)) return false;
        if (HWND edit = GetDlgItem(c, kComboEditId)) c = edit;
        SetFocus(c);
        SendMessage(c, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        for (char ch : text) PostMessage(c, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
        return true;
    }
    if (word == "KEY") {
        HWND target = GetFocus();
        if (!target) target = active;
        if (!target) return fail("no window has the focus");
        std::string name = detail::Upper(rest);
        WPARAM vk = 0;
        for (const auto& k : kKeys)
            if (name == k.name) vk = k.vk;
        if (!vk && rest.size() == 1) {
            unsigned char ch = static_cast<unsigned char>(rest[0]);
            if (std::isalnum(ch)) {
                vk = WPARAM(std::toupper(ch));
            } else {
                PostMessage(target, WM_CHAR, ch, 1);
                return true;
            }
        }
        if (!vk) return fail("no such key");
        PostMessage(target, WM_KEYDOWN, vk, 1);
        PostMessage(target, WM_KEYUP, vk, 1);
        return true;
    }
    if (word == "MENU") {
        long id = 0;
        if (!ParseNumber(rest, id)) return fail("not a command id");
        HWND owner = active;
        if (!GetMenu(owner) && state.modalDialog) owner = GetParent(state.modalDialog);
        if (!ChooseMenuCommand(owner, UINT(id))) return fail("no such command, or grayed");
        return true;
    }
    if (word == "ADVANCE") {
        long ms = 0;
        if (!ParseNumber(rest, ms) || ms < 0) return fail("not a number of milliseconds");
        AdvanceClock(DWORD(ms));
        return true;
    }
    if (word == "SERVE") {
        long ms = 0;
        if (!ParseNumber(rest, ms) || ms < 0) return fail("not a number of milliseconds");
        serveUntil_ = SteadyMs() + ms;
        return true;
    }
    if (word == "CLOSE") {
        if (!active) return fail("no active window");
        PostMessage(active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    if (word == "QUIT") {
        PostQuitMessage(0);
        return true;
    }
    if (word == "BOX") return fail("no message box to answer");
    return fail("unknown step");
}

}  // namespace win
