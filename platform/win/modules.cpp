// Modules: the program's own, the libraries it loads (each registers its
// module when its shared object loads), their exports, names and usage.
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"
#include "platform/win/sessionimpl.h"

namespace win::detail {
namespace {

struct Own {
    HMODULE module = 0;
    HINSTANCE instance = 0;
    HTASK task = 0;
};

Own& TheOwn() {
    static Own o;
    return o;
}

std::string OwnPath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// A module's name: the file name without directory and extension, upper case.
std::string ModuleName(const std::string& nameOrPath) {
    std::string s = nameOrPath;
    size_t slash = s.find_last_of("\\/:");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    size_t dot = s.find('.');
    if (dot != std::string::npos) s = s.substr(0, dot);
    if (s.compare(0, 3, "lib") == 0 && nameOrPath.find(".so") != std::string::npos) s = s.substr(3);
    return Upper(s);
}

HMODULE FindModule(const std::string& name) {
    for (HANDLE h : HandlesOf(Kind::Module))
        if (Get<Module>(h)->name == name) return h;
    return 0;
}

// The instance of a library module (a library has one).
HINSTANCE LibraryInstance(HMODULE module) {
    for (HANDLE h : HandlesOf(Kind::Instance))
        if (Get<Instance>(h)->module == module) return h;
    return 0;
}

Module* ModuleOf(HINSTANCE instanceOrModule) {
    if (Instance* i = Get<Instance>(instanceOrModule)) return Get<Module>(i->module);
    return Get<Module>(instanceOrModule);
}

std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// This library's own file, to find the libraries beside it.
std::string ModelLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModelLibraryPath), &info) && info.dli_fname) return info.dli_fname;
    return "";
}

// A name that is a library's file rather than a module's name: it holds a
// directory or a drive, or an extension other than the shared object's.
bool IsLibraryFile(const std::string& name) {
    if (name.find_first_of("\\:") != std::string::npos) return true;
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return Upper(name.substr(dot)) != ".SO";
}

// A library file named by its DOS path (an applet library "C:\\WINDOWS\\SYSTEM\\MAIN.CPL")
// is a shared object of ours whose module takes the file's base name. The
// file must be there, also when a module of its name is loaded.
bool LibraryFileThere(const std::string& name) {
    const std::string host = dos::HostPath(name);
    return !host.empty() && dos::FileExists(name) && !dos::IsDirectory(name);
}

}  // namespace

HMODULE ProgramModule() {
    Own& o = TheOwn();
    if (Get<Module>(o.module)) return o.module;
    auto m = std::make_unique<Module>();
    m->kind = Kind::Module;
    m->path = OwnPath();
    m->name = ModuleName(m->path);
    m->usage = 1;
    m->program = true;
    o.module = AddObject(std::move(m));
    auto i = std::make_unique<Instance>();
    i->kind = Kind::Instance;
    i->module = o.module;
    o.instance = AddObject(std::move(i));
    auto t = std::make_unique<Task>();
    t->kind = Kind::Task;
    t->instance = o.instance;
    t->module = o.module;
    o.task = AddObject(std::move(t));
    Get<Instance>(o.instance)->task = o.task;
    return o.module;
}

HTASK ProgramTask() {
    ProgramModule();
    return TheOwn().task;
}

void RehomeProgram(HTASK task, HINSTANCE instance, HMODULE module) {
    ProgramModule();
    Own& o = TheOwn();
    if (o.task == task && o.instance == instance && o.module == module) return;
    if (!SlotFree(task) || !SlotFree(instance) || !SlotFree(module)) return;
    AddObjectAt(task, TakeObject(o.task));
    AddObjectAt(instance, TakeObject(o.instance));
    AddObjectAt(module, TakeObject(o.module));
    o.task = task;
    o.instance = instance;
    o.module = module;
    if (Instance* in = Get<Instance>(o.instance)) {
        in->module = o.module;
        in->task = o.task;
    }
    if (Task* tk = Get<Task>(o.task)) {
        tk->instance = o.instance;
        tk->module = o.module;
    }
}

}  // namespace win::detail

using namespace win::detail;

namespace win {

bool RegisterLibraryModule(const ModuleDefinition* module) {
    if (!module || !module->name) return false;
    const std::string name = ModuleName(module->name);
    if (FindModule(name)) return false;
    auto m = std::make_unique<Module>();
    m->kind = Kind::Module;
    m->name = name;
    m->definition = module;
    m->library = true;
    Dl_info info{};
    if (!module->exports.empty() && module->exports.front().proc &&
        dladdr(reinterpret_cast<void*>(module->exports.front().proc), &info) && info.dli_fname)
        m->path = info.dli_fname;
    HMODULE h = AddObject(std::move(m));
    auto i = std::make_unique<Instance>();
    i->kind = Kind::Instance;
    i->module = h;
    AddObject(std::move(i));
    return h != 0;
}

HINSTANCE RegisterProgramModule(const ModuleDefinition* module) {
    HMODULE h = ProgramModule();
    Module* m = Get<Module>(h);
    if (module) {
        m->definition = module;
        if (module->name) m->name = ModuleName(module->name);
    }
    return TheOwn().instance;
}

HINSTANCE ProgramInstance() {
    ProgramModule();
    return TheOwn().instance;
}

}  // namespace win

HMODULE GetModuleHandle(const char* name) {
    if (!name) return ProgramModule();
    ProgramModule();
    const std::string n = ModuleName(name);
    const HMODULE h = FindModule(n);
    if (!win::session::Active()) return h;
    // The program's own and its libraries are its own; started programs are the session's.
    if (Module* m = Get<Module>(h); m && (m->library || m->program)) return h;
    return win::session::FindModule(n);
}

int GetModuleFileName(HINSTANCE instanceOrModule, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    Module* m = ModuleOf(instanceOrModule);
    std::string session;
    if (!m && !win::session::ModuleFileName(instanceOrModule, session)) return 0;
    const std::string& path = m ? m->path : session;
    size_t n = std::min(path.size(), size_t(size - 1));
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return int(n);
}

int GetModuleUsage(HINSTANCE instanceOrModule) {
    ReapTasks();
    Module* m = ModuleOf(instanceOrModule);
    if (m && m->library) return m->usage;
    if (int usage = 0; win::session::ModuleUsage(instanceOrModule, usage)) return usage;
    return m ? m->usage : 0;
}

namespace win::detail {

HINSTANCE LoadedLibrary(const char* name) {
    if (!name || !*name) return 2;
    ProgramModule();
    const HMODULE h = FindModule(ModuleName(name));
    if (IsLibraryFile(name) && !LibraryFileThere(name)) return 2;
    if (!h) return 2;
    return Get<Module>(h)->library ? LibraryInstance(h) : 11;
}

}  // namespace win::detail

HINSTANCE LoadLibrary(const char* name) {
    if (!name || !*name) return 2;
    ProgramModule();
    const std::string module = ModuleName(name);
    HMODULE h = FindModule(module);
    if (IsLibraryFile(name) && !LibraryFileThere(name)) return 2;
    if (!h && IsLibraryFile(name)) {
        const std::string host = dos::HostPath(name);
        if (!dlopen(host.c_str(), RTLD_NOW | RTLD_GLOBAL)) return 11;
        h = FindModule(module);
        if (!h) return 11;
    }
    if (!h) {
        const std::string file = "lib" + module + ".so";
        std::vector<std::string> candidates;
        if (std::string self = ModelLibraryPath(); !self.empty()) candidates.push_back(Directory(self) + "/" + file);
        const std::string program = Directory(OwnPath());
        candidates.push_back(program + "/" + file);
        candidates.push_back(program + "/../lib/" + file);
        candidates.push_back(file);
        bool loaded = false;
        for (const auto& c : candidates)
            if (dlopen(c.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
                loaded = true;
                break;
            }
        if (!loaded) return 2;
        h = FindModule(module);
        if (!h) return 11;  // a shared object, but no module of ours
    }
    Module* m = Get<Module>(h);
    if (!m->library) return 11;
    ++m->usage;
    return LibraryInstance(h);
}

void FreeLibrary(HINSTANCE library) {
    Module* m = ModuleOf(library);
    if (m && m->library && m->usage > 0) --m->usage;
}

FARPROC GetProcAddress(HINSTANCE instanceOrModule, const char* nameOrOrdinal) {
    Module* m = ModuleOf(instanceOrModule);
    if (!m || !m->definition || !nameOrOrdinal) return nullptr;
    for (const win::ExportEntry& e : m->definition->exports) {
        if (IS_INTRESOURCE(nameOrOrdinal) ? e.ordinal == RESOURCE_ID(nameOrOrdinal)
                                          : (e.name && std::strcmp(e.name, nameOrOrdinal) == 0))
            return e.proc;
    }
    return nullptr;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}
