// Tasks: the programs this program starts (by argument vector, never through
// a shell), the task walk over them while they run, and the replaceable
// WinExec and LoadModule entries.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/win/sessionimpl.h"
#include "platform/workstation/workstation.h"

extern char** environ;

namespace win::detail {
namespace {

std::vector<HTASK>& Started() {
    static std::vector<HTASK> t;
    return t;
}

win::WinExecEntry g_winExec = nullptr;
win::LoadModuleEntry g_loadModule = nullptr;

bool HasDirectory(const std::string& p) {
    return p.find_first_of("\\/") != std::string::npos || (p.size() >= 2 && p[1] == ':');
}

std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The host executable of a DOS program name: as given when it has a
// directory, else in the current directory, the program's own, the Windows
// directory, then along PATH.
std::string FindProgram(const std::string& name) {
    if (HasDirectory(name)) return dos::ResolveProgram(name);
    std::vector<std::string> dirs{"."};
    char own[4096];
    ssize_t n = ::readlink("/proc/self/exe", own, sizeof own - 1);
    if (n > 0) dirs.push_back(Directory(std::string(own, size_t(n))));
    dirs.push_back(ws::WindowsDirectory());
    for (const std::string& entry : dos::SplitPathList(dos::ProcessEnv("PATH"))) dirs.push_back(entry);
    for (const std::string& d : dirs) {
        std::string host = dos::ResolveProgram(dos::JoinPath(d, name));
        if (!host.empty()) return host;
    }
    return "";
}

std::string ModuleNameOf(const std::string& host) {
    std::string s = host.substr(host.find_last_of('/') + 1);
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return Upper(s);
}

HMODULE ModuleFor(const std::string& host) {
    const std::string name = ModuleNameOf(host);
    for (HANDLE h : HandlesOf(Kind::Module)) {
        Module* m = Get<Module>(h);
        if (!m->library && !m->program && m->name == name) return h;
    }
    auto m = std::make_unique<Module>();
    m->kind = Kind::Module;
    m->name = name;
    m->path = host;
    return AddObject(std::move(m));
}

void Forget(HTASK task) {
    Task* t = Get<Task>(task);
    if (!t) return;
    if (Module* m = Get<Module>(t->module)) {
        if (--m->usage <= 0 && !m->library && !m->program) RemoveObject(t->module);
    }
    RemoveObject(t->instance);
    RemoveObject(task);
    auto& list = Started();
    list.erase(std::remove(list.begin(), list.end(), task), list.end());
}

void Fill(TASKENTRY* e, HTASK task, HTASK next) {
    Task* t = Get<Task>(task);
    e->hTask = task;
    e->hTaskParent = t->parent;
    e->hInst = t->instance;
    e->hModule = t->module;
    Module* m = Get<Module>(t->module);
    std::memset(e->szModule, 0, sizeof e->szModule);
    if (m) std::strncpy(e->szModule, m->name.c_str(), MAX_MODULE_NAME);
    e->hNext = next;
}

// Every task of the walk, this program's first.
std::vector<HTASK> Walk() {
    ReapTasks();
    std::vector<HTASK> all{ProgramTask()};
    for (HTASK t : Started()) all.push_back(t);
    return all;
}

void FillFromSession(TASKENTRY* e, const win::session::TaskRecord& t, HTASK next) {
    e->hTask = t.task;
    e->hTaskParent = t.parent;
    e->hInst = t.instance;
    e->hModule = t.module;
    std::memset(e->szModule, 0, sizeof e->szModule);
    std::strncpy(e->szModule, t.moduleName.c_str(), MAX_MODULE_NAME);
    e->hNext = next;
}

// A started program's task as the session registered it; 0 without a session.
HINSTANCE AddSessionTask(pid_t pid, const std::string& host) {
    HTASK task = 0;
    HINSTANCE instance = 0;
    HMODULE module = 0;
    std::string name, path;
    if (!win::session::RegisterStarted(pid, host, task, instance, module, name, path)) return 0;
    if (Module* m = Get<Module>(module)) {
        ++m->usage;
    } else {
        auto mod = std::make_unique<Module>();
        mod->kind = Kind::Module;
        mod->name = name;
        mod->path = path;
        mod->usage = 1;
        if (!AddObjectAt(module, std::move(mod))) return 0;
    }
    auto inst = std::make_unique<Instance>();
    inst->kind = Kind::Instance;
    inst->module = module;
    inst->task = task;
    auto t = std::make_unique<Task>();
    t->kind = Kind::Task;
    t->instance = instance;
    t->module = module;
    t->parent = ProgramTask();
    t->pid = pid;
    if (!AddObjectAt(instance, std::move(inst))) return 0;
    if (!AddObjectAt(task, std::move(t))) {
        RemoveObject(instance);
        return 0;
    }
    Started().push_back(task);
    return instance;
}

}  // namespace

void ReapTasks() {
    std::vector<HTASK> list = Started();
    for (HTASK h : list) {
        Task* t = Get<Task>(h);
        if (!t) {
            Forget(h);
            continue;
        }
        int status = 0;
        pid_t r = ::waitpid(t->pid, &status, WNOHANG);
        if (r == t->pid || (r < 0 && errno == ECHILD)) Forget(h);
    }
}

void ForgetTasksAndFiles() {
    std::vector<HTASK> list = Started();
    for (HTASK h : list) Forget(h);
    ForgetOpenFiles();
}

}  // namespace win::detail

using namespace win::detail;

namespace win {

UINT StartTask(const std::vector<std::string>& argv, const std::string& directory, UINT) {
    if (argv.empty() || argv[0].empty()) return 2;
    const std::string host = FindProgram(argv[0]);
    if (host.empty()) {
        if (HasDirectory(argv[0])) {
            std::string drive, dir, name, ext;
            dos::SplitPath(argv[0], drive, dir, name, ext);
            if (!dir.empty() && !dos::IsDirectory(drive + dir)) return 3;
        }
        return 2;
    }
    std::string cwd;
    if (!directory.empty()) {
        cwd = dos::HostPath(directory);
        struct stat st;
        if (cwd.empty() || ::stat(cwd.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
    }
    std::vector<char*> args;
    args.push_back(const_cast<char*>(host.c_str()));
    for (size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::fflush(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, host.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc == ENOENT ? 2 : rc == ENOEXEC || rc == EACCES ? 11 : 0;
    if (win::session::Active())
        if (HINSTANCE instance = AddSessionTask(pid, host)) return instance;

    HMODULE module = ModuleFor(host);
    if (Module* m = Get<Module>(module)) ++m->usage;
    auto inst = std::make_unique<Instance>();
    inst->kind = Kind::Instance;
    inst->module = module;
    HINSTANCE instance = AddObject(std::move(inst));
    auto t = std::make_unique<Task>();
    t->kind = Kind::Task;
    t->instance = instance;
    t->module = module;
    t->parent = ProgramTask();
    t->pid = pid;
    HTASK task = AddObject(std::move(t));
    if (!instance || !task) return 0;
    Get<Instance>(instance)->task = task;
    Started().push_back(task);
    return instance;
}

UINT DefaultWinExec(const char* commandLine, UINT show) {
    if (!commandLine) return 2;
    return StartTask(dos::SplitCommandTail(commandLine), "", show);
}

HINSTANCE DefaultLoadModule(const char* program, LOADPARMS* params) {
    if (!program) return 2;
    std::vector<std::string> argv{program};
    UINT show = SW_SHOWNORMAL;
    if (params) {
        if (params->lpszCmdLine) {
            const size_t length = static_cast<unsigned char>(params->lpszCmdLine[0]);
            const std::string tail(params->lpszCmdLine + 1, strnlen(params->lpszCmdLine + 1, length));
            for (const std::string& a : dos::SplitCommandTail(tail)) argv.push_back(a);
        }
        if (params->lpShow && params->lpShow[0] >= 2) show = params->lpShow[1];
    }
    return HINSTANCE(StartTask(argv, "", show));
}

void SetWinExecEntry(WinExecEntry entry) { g_winExec = entry; }
void SetLoadModuleEntry(LoadModuleEntry entry) { g_loadModule = entry; }

int TaskProcessId(HINSTANCE instance) {
    Instance* i = Get<Instance>(instance);
    Task* t = i ? Get<Task>(i->task) : nullptr;
    return t ? t->pid : 0;
}

}  // namespace win

UINT WinExec(const char* commandLine, UINT show) {
    if (g_winExec) return g_winExec(commandLine, show);
    if (win::WinExecEntry replaced = win::session::WinExecReplacement()) {
        win::session::ReplacementCall call;
        return replaced(commandLine, show);
    }
    return win::DefaultWinExec(commandLine, show);
}

HINSTANCE LoadModule(const char* program, LOADPARMS* params) {
    if (g_loadModule) return g_loadModule(program, params);
    if (win::LoadModuleEntry replaced = win::session::LoadModuleReplacement()) {
        win::session::ReplacementCall call;
        return replaced(program, params);
    }
    return win::DefaultLoadModule(program, params);
}

HTASK GetCurrentTask() { return ProgramTask(); }

BOOL IsTask(HTASK task) {
    ReapTasks();
    if (win::session::Active()) return win::session::IsTask(task) ? TRUE : FALSE;
    return Get<Task>(task) ? TRUE : FALSE;
}

BOOL TaskFirst(TASKENTRY* entry) {
    if (!entry || entry->dwSize != sizeof(TASKENTRY)) return FALSE;
    if (win::session::Active()) {
        ReapTasks();
        const auto all = win::session::Tasks();
        if (all.empty()) return FALSE;
        FillFromSession(entry, all[0], all.size() > 1 ? all[1].task : 0);
        return TRUE;
    }
    std::vector<HTASK> all = Walk();
    Fill(entry, all[0], all.size() > 1 ? all[1] : 0);
    return TRUE;
}

BOOL TaskNext(TASKENTRY* entry) {
    if (!entry || entry->dwSize != sizeof(TASKENTRY)) return FALSE;
    if (win::session::Active()) {
        ReapTasks();
        const auto all = win::session::Tasks();
        auto at = [&](HTASK h) {
            return std::find_if(all.begin(), all.end(), [h](const auto& t) { return t.task == h; });
        };
        auto cur = at(entry->hTask);
        auto next = cur != all.end() ? cur + 1 : (entry->hNext ? at(entry->hNext) : all.end());  // the current one ended
        if (next == all.end()) return FALSE;
        FillFromSession(entry, *next, next + 1 == all.end() ? 0 : (next + 1)->task);
        return TRUE;
    }
    std::vector<HTASK> all = Walk();
    auto at = std::find(all.begin(), all.end(), entry->hTask);
    HTASK next = 0;
    if (at != all.end()) next = at + 1 == all.end() ? 0 : *(at + 1);
    else if (std::find(all.begin(), all.end(), entry->hNext) != all.end()) next = entry->hNext;  // the current one ended
    if (!next) return FALSE;
    auto pos = std::find(all.begin(), all.end(), next);
    Fill(entry, next, pos + 1 == all.end() ? 0 : *(pos + 1));
    return TRUE;
}
