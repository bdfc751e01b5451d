// The program's place in the session: joining and leaving, the tasks and
// modules of every program (the task walk, module handles, usage counts and
// file names), the registration of started programs (a program that is no
// Windows program of the model runs in a DOS box), and the session-wide
// replacements of WinExec and LoadModule.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/win/sessionimpl.h"
#include "platform/workstation/workstation.h"

namespace win::session {
namespace {

bool g_joined = false;
bool g_ready = false;  // marked in the registry as having taken messages
thread_local int g_inReplacement = 0;

constexpr const char* kDosBoxModule = "WINOA386";

// Whether an executable links the model's library (so it is a Windows program).
bool LinksModel(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) < sizeof(Elf64_Ehdr)) {
        ::close(fd);
        return false;
    }
    const size_t size = size_t(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    const auto* bytes = static_cast<const uint8_t*>(map);
    bool found = false;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    auto fits = [size](uint64_t off, uint64_t len) { return off <= size && len <= size - off; };
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) == 0 && eh->e_ident[EI_CLASS] == ELFCLASS64 &&
        eh->e_shentsize == sizeof(Elf64_Shdr) && fits(eh->e_shoff, uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr))) {
        const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes + eh->e_shoff);
        for (unsigned i = 0; i < eh->e_shnum && !found; ++i) {
            if (sh[i].sh_type != SHT_DYNAMIC || sh[i].sh_link >= eh->e_shnum) continue;
            const Elf64_Shdr& strtab = sh[sh[i].sh_link];
            if (!fits(sh[i].sh_offset, sh[i].sh_size) || !fits(strtab.sh_offset, strtab.sh_size)) continue;
            const auto* dyn = reinterpret_cast<const Elf64_Dyn*>(bytes + sh[i].sh_offset);
            for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Dyn) && dyn[k].d_tag != DT_NULL; ++k) {
                if (dyn[k].d_tag != DT_NEEDED || dyn[k].d_un.d_val >= strtab.sh_size) continue;
                const char* name = reinterpret_cast<const char*>(bytes + strtab.sh_offset + dyn[k].d_un.d_val);
                const size_t room = strtab.sh_size - dyn[k].d_un.d_val;
                if (strnlen(name, room) < room && std::strcmp(name, "libkuvwin.so") == 0) found = true;
            }
        }
    }
    ::munmap(map, size);
    return found;
}

std::string ModuleNameOfHost(const std::string& host) {
    std::string s = host.substr(host.find_last_of('/') + 1);
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    return detail::Upper(s);
}

std::string DosBoxFile() {
    std::string dir = ws::WindowsDirectory();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir + "SYSTEM\\WINOA386.MOD";
}

bool SameProcess(const ProcessEntry& a, const ProcessEntry& b) { return a.pid == b.pid && a.start == b.start; }

// The module of a session task or module handle, 0 for none.
HMODULE ModuleOfHandle(const Registry& r, HANDLE h) {
    if (r.Module(h)) return h;
    for (const TaskRecord& t : r.tasks)
        if (t.instance == h || t.task == h) return t.module;
    return 0;
}

bool KnownFunction(const char* function) {
    return function && (std::strcmp(function, "WinExec") == 0 || std::strcmp(function, "LoadModule") == 0);
}

FARPROC Replacement(const char* function) {
    if (!g_joined || g_inReplacement) return nullptr;
    ReplacementRecord found;
    bool has = false;
    Read([&](const Registry& r) {
        for (const ReplacementRecord& x : r.replacements)
            if (x.function == function) {
                found = x;
                has = true;
            }
    });
    if (!has) return nullptr;
    FARPROC proc = GetProcAddress(GetModuleHandle(found.module.c_str()), found.exportName.c_str());
    if (!proc && !found.path.empty() && found.path[0] == '/') {
        if (!dlopen(found.path.c_str(), RTLD_NOW | RTLD_GLOBAL)) return nullptr;
        proc = GetProcAddress(GetModuleHandle(found.module.c_str()), found.exportName.c_str());
    }
    return proc;
}

void LeaveAtExit() { LeaveSession(); }

}  // namespace

bool Active() { return g_joined; }

bool RegisterStarted(int pid, const std::string& host, HTASK& task, HINSTANCE& instance, HMODULE& module,
                     std::string& moduleName, std::string& modulePath) {
    if (!g_joined) return false;
    const bool windows = LinksModel(host);
    const std::string name = windows ? ModuleNameOfHost(host) : kDosBoxModule;
    const std::string path = windows ? host : DosBoxFile();
    const HTASK parent = detail::ProgramTask();
    task = instance = module = 0;
    const bool ok = Change([&](Registry& r) {
        // The child's start time: what its own entry says, when it joined first.
        for (const TaskRecord& t : r.tasks)
            if (t.process.pid == pid && Alive(t.process)) {
                task = t.task;
                instance = t.instance;
                module = t.module;
                return;
            }
        TaskRecord t;
        t.process = ProcessOf(pid);
        if (!t.process.pid) return;
        t.task = r.Allocate();
        t.instance = t.task ? r.Allocate() : 0;
        if (!t.instance) return;
        r.tasks.push_back(t);
        const HMODULE m = r.ModuleFor(name, path);
        if (!m) {
            r.tasks.pop_back();
            return;
        }
        r.tasks.back().module = m;
        r.tasks.back().parent = parent >= kFirstSessionHandle ? parent : 0;
        task = t.task;
        instance = t.instance;
        module = m;
    });
    if (!ok || !task) return false;
    moduleName = name;
    modulePath = path;
    Read([&](const Registry& r) {
        if (const ModuleRecord* m = r.Module(module)) {
            moduleName = m->name;
            modulePath = m->path;
        }
    });
    return true;
}

std::vector<TaskRecord> Tasks() {
    std::vector<TaskRecord> out;
    if (g_joined)
        Read([&](const Registry& r) {
            out = r.tasks;
            for (TaskRecord& t : out)
                if (const ModuleRecord* m = r.Module(t.module)) t.moduleName = m->name;
        });
    return out;
}

HINSTANCE PreviousInstance() {
    if (!g_joined) return 0;
    const HMODULE own = detail::ProgramModule();
    const ProcessEntry self = Self();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPreviousStartMs);
    for (;;) {
        // Tasks are listed in the order they came into the session: the first of the module
        // before this one is its previous instance (so of two that start together, one is first).
        HINSTANCE previous = 0;
        bool ready = false;
        Read([&](const Registry& r) {
            for (const TaskRecord& t : r.tasks) {
                if (SameProcess(t.process, self)) break;
                if (t.module == own) {
                    previous = t.instance;
                    ready = t.ready;
                    break;
                }
            }
        });
        if (!previous || ready || std::chrono::steady_clock::now() >= until) return previous;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void MarkReady() {
    if (!g_joined || g_ready) return;
    g_ready = true;
    const ProcessEntry self = Self();
    Change([&](Registry& r) {
        for (TaskRecord& t : r.tasks)
            if (SameProcess(t.process, self)) t.ready = true;
    });
}

bool IsTask(HTASK task) {
    bool found = false;
    if (g_joined)
        Read([&](const Registry& r) {
            for (const TaskRecord& t : r.tasks) found |= t.task == task;
        });
    return found;
}

HMODULE FindModule(const std::string& name) {
    HMODULE found = 0;
    if (g_joined)
        Read([&](const Registry& r) {
            if (const ModuleRecord* m = r.ModuleNamed(name)) found = m->module;
        });
    return found;
}

bool ModuleUsage(HANDLE h, int& usage) {
    bool known = false;
    if (g_joined)
        Read([&](const Registry& r) {
            const HMODULE m = ModuleOfHandle(r, h);
            if (!m) return;
            known = true;
            usage = 0;
            for (const TaskRecord& t : r.tasks) usage += t.module == m;
        });
    return known;
}

bool ModuleFileName(HANDLE h, std::string& path) {
    bool known = false;
    if (g_joined)
        Read([&](const Registry& r) {
            if (const ModuleRecord* m = r.Module(ModuleOfHandle(r, h))) {
                path = m->path;
                known = true;
            }
        });
    return known;
}

std::string ModuleNameOf(HMODULE module) {
    std::string name;
    if (g_joined)
        Read([&](const Registry& r) {
            if (const ModuleRecord* m = r.Module(module)) name = m->name;
        });
    return name;
}

WinExecEntry WinExecReplacement() { return reinterpret_cast<WinExecEntry>(Replacement("WinExec")); }
LoadModuleEntry LoadModuleReplacement() { return reinterpret_cast<LoadModuleEntry>(Replacement("LoadModule")); }

ReplacementCall::ReplacementCall() { ++g_inReplacement; }
ReplacementCall::~ReplacementCall() { --g_inReplacement; }

}  // namespace win::session

using namespace win::session;

namespace win {

bool JoinSession() {
    if (g_joined) return true;
    if (Dir().empty()) return false;
    const HMODULE own = detail::ProgramModule();
    detail::Module* m = detail::Get<detail::Module>(own);
    if (!m) return false;
    const std::string name = m->name, path = m->path;
    const ProcessEntry self = Self();
    HTASK task = 0;
    HINSTANCE instance = 0;
    HMODULE module = 0;
    const bool ok = Change([&](Registry& r) {
        TaskRecord* mine = nullptr;
        for (TaskRecord& t : r.tasks)
            if (SameProcess(t.process, self)) mine = &t;
        if (!mine) {
            TaskRecord t;
            t.process = self;
            t.task = r.Allocate();
            t.instance = t.task ? r.Allocate() : 0;
            if (!t.instance) return;
            r.tasks.push_back(t);
            mine = &r.tasks.back();
        }
        const HTASK myTask = mine->task;
        const HMODULE mod = r.ModuleFor(name, path);
        if (!mod) return;
        for (TaskRecord& t : r.tasks)
            if (t.task == myTask) {
                t.module = mod;
                task = t.task;
                instance = t.instance;
            }
        module = mod;
        r.DropUnusedModules();
        bool listed = false;
        for (const ProcessEntry& p : r.processes) listed |= SameProcess(p, self);
        if (!listed) r.processes.push_back(self);
    });
    if (!ok || !task || !instance || !module) return false;
    detail::RehomeProgram(task, instance, module);
    g_joined = true;
    g_ready = false;
    StartServing();
    for (HWND h : detail::TopLevel()) WindowCreated(h);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(LeaveAtExit);
    }
    return true;
}

void LeaveSession() {
    if (!g_joined) return;
    StopServing();
    DropOwnShared();
    const ProcessEntry self = Self();
    Change([&](Registry& r) {
        auto mine = [&](const ProcessEntry& p) { return SameProcess(p, self); };
        r.tasks.erase(std::remove_if(r.tasks.begin(), r.tasks.end(), [&](const TaskRecord& t) { return mine(t.process); }),
                      r.tasks.end());
        r.windows.erase(std::remove_if(r.windows.begin(), r.windows.end(),
                                       [&](const WindowRecord& w) { return mine(w.process); }),
                        r.windows.end());
        r.replacements.erase(std::remove_if(r.replacements.begin(), r.replacements.end(),
                                            [&](const ReplacementRecord& x) { return mine(x.process); }),
                             r.replacements.end());
        r.processes.erase(std::remove_if(r.processes.begin(), r.processes.end(), mine), r.processes.end());
        r.DropUnusedModules();
    });
    g_joined = false;
}

bool InSession() { return g_joined; }

bool SetSessionReplacement(const char* function, const char* moduleName, const char* exportName) {
    if (!g_joined || !KnownFunction(function) || !moduleName || !exportName) return false;
    const HMODULE h = GetModuleHandle(moduleName);
    detail::Module* m = detail::Get<detail::Module>(h);
    if (!m || !m->library || m->path.empty() || m->path[0] != '/' || !GetProcAddress(h, exportName)) return false;
    const ProcessEntry self = Self();
    bool done = false;
    Change([&](Registry& r) {
        for (const ReplacementRecord& x : r.replacements)
            if (x.function == function && !SameProcess(x.process, self)) return;
        r.replacements.erase(std::remove_if(r.replacements.begin(), r.replacements.end(),
                                            [&](const ReplacementRecord& x) { return x.function == function; }),
                             r.replacements.end());
        ReplacementRecord x;
        x.function = function;
        x.module = m->name;
        x.exportName = exportName;
        x.path = m->path;
        x.process = self;
        r.replacements.push_back(x);
        done = true;
    });
    return done;
}

bool RemoveSessionReplacement(const char* function) {
    if (!g_joined || !KnownFunction(function)) return false;
    const ProcessEntry self = Self();
    bool removed = false;
    Change([&](Registry& r) {
        for (auto it = r.replacements.begin(); it != r.replacements.end();)
            if (it->function == function && SameProcess(it->process, self)) {
                it = r.replacements.erase(it);
                removed = true;
            } else {
                ++it;
            }
    });
    return removed;
}

int SessionTaskProcessId(HTASK task) {
    int pid = 0;
    if (g_joined)
        Read([&](const Registry& r) {
            for (const TaskRecord& t : r.tasks)
                if (t.task == task) pid = t.process.pid;
        });
    return pid;
}

}  // namespace win
