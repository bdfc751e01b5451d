#pragma once
// Shared between the model's files: the handle table and the objects it
// holds, and the state of the process's one task.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace win::detail {

enum class Kind : uint8_t { Window, Menu, Font, Pen, Brush, Bitmap, Icon, Cursor, DC, Global, Module, Instance, Task, Region };

struct Object {
    virtual ~Object() = default;
    Kind kind = Kind::Window;
};

// The handle table: every handle of the model names one object of one kind.
// Handles run from 0x40 upwards and are not given out again until the numbers
// wrap, so that a stale handle names nothing for as long as possible.
HANDLE AddObject(std::unique_ptr<Object> object);  // 0 when the table is full
// The session's handles (from kFirstSessionHandle up) are placed by number;
// false when the number is no session handle or is taken.
bool AddObjectAt(HANDLE handle, std::unique_ptr<Object> object);
std::unique_ptr<Object> TakeObject(HANDLE handle);  // out of the table, not destroyed
bool SlotFree(HANDLE handle);
Object* Lookup(HANDLE handle, Kind kind);
template <class T>
T* Get(HANDLE handle) {
    return static_cast<T*>(Lookup(handle, T::kKind));
}
void RemoveObject(HANDLE handle);
std::vector<HANDLE> HandlesOf(Kind kind);

// ---- Windows -----------------------------------------------------------------------------
struct WindowClass {
    std::string name;
    WNDCLASS wc;  // its texts point into this record
    std::string menuName;
    HINSTANCE instance = 0;
    bool global = false;
    bool builtIn = false;
    ATOM atom = 0;
};

// The state of a built-in control, owned by its window.
struct ControlState {
    virtual ~ControlState() = default;
};

struct Property {
    std::string name;  // empty for an atom
    WORD atom = 0;
    HANDLE value = 0;
};

struct Window : Object {
    static constexpr Kind kKind = Kind::Window;
    HWND self = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;  // of a child
    HWND owner = 0;   // of a top-level window
    HINSTANCE instance = 0;
    WORD id = 0;      // of a child
    HMENU menu = 0;   // of a top-level window
    std::string text;
    RECT rect;        // a child's in its parent's client coordinates, else on the screen
    std::vector<HWND> children;  // the top one first
    std::vector<uint8_t> extra;
    std::vector<Property> props;
    bool invalid = false;
    bool erase = false;
    RECT update;
    std::vector<DrawOp> drawing;
    bool destroying = false;
    int scrollMin[3] = {0, 0, 0};
    int scrollMax[3] = {0, 0, 0};
    int scrollPos[3] = {0, 0, 0};
    // A dialog's.
    bool dialog = false;
    DLGPROC dlgProc = nullptr;
    LRESULT msgResult = 0;
    LONG_PTR dlgUser = 0;
    bool ended = false;
    int endResult = 0;
    int baseX = 8;   // dialog base units of its font
    int baseY = 16;
    HFONT dlgFont = 0;
    WORD defId = 0;  // 0: none set (IDOK)
    HWND disabledOwner = 0;  // the owner a modal dialog disabled
    std::unique_ptr<ControlState> control;
    HFONT font = 0;  // WM_SETFONT of a control
};

Window* GetWindowObject(HWND hwnd);
// The class of a built-in control by its name ("BUTTON", ...), nullptr when none.
std::shared_ptr<WindowClass> FindClass(const char* name, HINSTANCE instance);
// Tests: the program's classes and every window go, without messages.
void ForgetProgramClasses();
void ForgetWindows();
// The non-client border and caption of a window's style.
RECT NonClient(DWORD style, DWORD exStyle);
// Top-level windows, the top one first.
std::vector<HWND>& TopLevel();
// The window procedures of the built-in classes.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
constexpr const char* kDialogClass = "#DIALOG";
// A control's state of type T (nullptr when the window is none of that kind).
template <class T>
T* ControlOf(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
// Marks a dialog ended with its result; its modal loop returns it.
void EndModal(HWND dialog, int result);
// Sends WM_COMMAND with a notification to a control's parent.
void Notify(HWND control, WORD code);
// The brush the parent answers to WM_CTLCOLOR (its DC given), DefWindowProc's when none.
HBRUSH ControlColor(HWND control, HDC hdc, WORD kind);
// The font a control draws with: WM_SETFONT's, else the system font.
HFONT ControlFont(HWND control);
// The window (itself or a parent) that is a dialog, 0 when none.
HWND DialogOf(HWND hwnd);

// ---- Menus --------------------------------------------------------------------------------
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;
    HMENU popup = 0;
};
// The system menu of a window goes with the window; tests forget them all.
void ForgetSystemMenu(HWND hwnd);
void ForgetSystemMenus();
struct Menu : Object {
    static constexpr Kind kKind = Kind::Menu;
    std::vector<MenuItem> items;
    bool popup = false;
};

// ---- Drawing objects ---------------------------------------------------------------------------
struct Font : Object {
    static constexpr Kind kKind = Kind::Font;
    LOGFONT lf;
    int cellHeight = 16;
    int charWidth = 8;
    bool stock = false;
};
struct Pen : Object {
    static constexpr Kind kKind = Kind::Pen;
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool stock = false;
};
struct Brush : Object {
    static constexpr Kind kKind = Kind::Brush;
    COLORREF color = 0;
    bool hollow = false;
    bool stock = false;
};
struct Bitmap : Object {
    static constexpr Kind kKind = Kind::Bitmap;
    int width = 0;
    int height = 0;
    std::vector<DrawOp> drawing;
    int selected = 0;  // device contexts it is selected into
};
struct Icon : Object {
    static constexpr Kind kKind = Kind::Icon;
    int width = 32;
    int height = 32;
    std::vector<uint8_t> andBits;
    std::vector<uint8_t> xorBits;
    bool shared = false;  // a loaded resource: DestroyIcon leaves it
};
struct Cursor : Object {
    static constexpr Kind kKind = Kind::Cursor;
    WORD id = 0;
};
struct DC : Object {
    static constexpr Kind kKind = Kind::DC;
    HWND window = 0;   // 0 with memory set: a memory DC; 0 without: the screen
    bool memory = false;
    HBITMAP bitmap = 0;
    HFONT font = 0;
    HPEN pen = 0;
    HBRUSH brush = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT position;
    bool clipped = false;  // drawing is kept within clip
    RECT clip;
};
// A rectangular region.
struct Region : Object {
    static constexpr Kind kKind = Kind::Region;
    RECT rect;
};
HFONT SystemFont();
// A stock brush of a system colour, and the brush a class background names
// (a brush, or a COLOR_ number plus 1; 0 for none).
HBRUSH SystemColorBrush(int index);
HBRUSH ClassBrush(HBRUSH background);
// The cell height and character width of a font's metrics.
void FontMetrics(HFONT font, int& height, int& width);
// Records an operation on the DC's window or bitmap, and tells the desktop.
void Record(HDC hdc, DrawOp op);
// Erases the recorded drawing of a window.
void ClearDrawing(HWND hwnd);
void DestroyGdiObjects();  // all but the stock ones

// ---- Memory, modules, tasks ------------------------------------------------------------------
struct GlobalBlock : Object {
    static constexpr Kind kKind = Kind::Global;
    ~GlobalBlock() override;
    std::vector<uint8_t> bytes;
    DWORD size = 0;
    UINT flags = 0;
    int locks = 0;
    // A block shared in the session: its bytes are this mapping of its file.
    uint8_t* shared = nullptr;
    size_t mapped = 0;
};
struct Module : Object {
    static constexpr Kind kKind = Kind::Module;
    std::string name;
    std::string path;
    const ModuleDefinition* definition = nullptr;
    int usage = 0;
    bool library = false;
    bool program = false;  // this process's own
};
struct Instance : Object {
    static constexpr Kind kKind = Kind::Instance;
    HMODULE module = 0;
    HTASK task = 0;
};
struct Task : Object {
    static constexpr Kind kKind = Kind::Task;
    HINSTANCE instance = 0;
    HMODULE module = 0;
    HTASK parent = 0;
    int pid = 0;  // 0: this process
};
// The program's own module, instance and task, made at first use.
HMODULE ProgramModule();
HTASK ProgramTask();
// Gives the program's own task, instance and module the session's handles.
void RehomeProgram(HTASK task, HINSTANCE instance, HMODULE module);
// Reaps the started programs that have ended and forgets their tasks.
void ReapTasks();
void ForgetTasksAndFiles();
void ForgetOpenFiles();
// Loaded icons and cursors are shared per resource; tests forget them.
void ForgetLoadedResources();
// The resource a loaded icon was made from: its instance (0 for the system's)
// and name ("#N" or the name in upper case); false when it is no loaded icon.
bool LoadedIcon(HICON icon, HINSTANCE& instance, std::string& name);

// ---- The task's queue --------------------------------------------------------------------------
struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};
struct Hook {
    HHOOK id = 0;
    int type = 0;
    HOOKPROC proc = nullptr;
};

struct TaskState {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT nextTimerId = 0x7F00;
    std::vector<Hook> hooks;
    HHOOK nextHook = 1;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    std::vector<HWND> modal;  // dialogs whose modal loops run, the innermost last
    DWORD messageTime = 0;
    int sendDepth = 0;
    DWORD commDlgError = 0;
};
TaskState& State();
void ForgetWindowInQueue(HWND hwnd);  // its posted messages and timers
// A message's window procedure call, for SendMessage and DispatchMessage.
LRESULT CallProc(Window* w, UINT message, WPARAM wParam, LPARAM lParam);
// The model's message loop for a modal dialog: until the dialog ends or WM_QUIT comes.
void RunModalLoop(HWND dialog);

// Cancels a modal dialog that waits with no one to answer it: Escape the first
// time, EndDialog with IDCANCEL when the same dialog waits again. Says which.
std::string CancelWaitingDialog(HWND dialog, HWND& cancelled);

// A case-blind comparison of ASCII texts.
bool SameText(const std::string& a, const std::string& b);
std::string Upper(std::string s);
// The library a name or a library file stands for when it is loaded already,
// as LoadLibrary finds it, but never loading one (its usage is not counted):
// 2 when there is no such library, 11 when the module is no library.
HINSTANCE LoadedLibrary(const char* name);

}  // namespace win::detail
