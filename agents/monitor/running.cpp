// The running metered programs and their modules: registered by the
// interception, checked on every timer tick, and each program logged out when
// its last module has ended. Also the user of each dataset the monitor meets.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <list>
#include <string>
#include <strings.h>
#include <vector>

#include "agents/monitor/internal.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace talvorwn {
namespace {

struct ModuleEntry {
    char fileName[144] = {};
    HMODULE module = 0;
    HINSTANCE instance = 0;
    bool dosBox = false;  // WINOLDAP.MOD / WINOA386.MOD: ends with its task
};

struct RunningEntry {
    uint32_t number = 0;  // what a notice carries
    uint32_t applicationId = 0;
    char dataset[64] = {};
    std::time_t start = 0;
    DWORD registered = 0;            // GetTickCount at the registration
    bool joining = false;            // a start let through uncounted has yet to register
    DWORD joined = 0;                // GetTickCount at that start's check
    std::list<ModuleEntry> modules;  // newest first
};

// How long an entry waits for its first module: the starting program reports
// it after the start, and a tick may come between.
constexpr DWORD kFirstModuleWait = 2000;

std::list<RunningEntry> gRunning;  // newest first
uint32_t gNextNumber = 1;

struct DatasetUser {
    std::string dataset;
    uint32_t number = 0;
    uint32_t position = 0;
};
std::vector<DatasetUser> gUsers;
// The dataset of the core call under way (whose user is loaded).
std::string gCurrentDataset;

RunningEntry* ByNumber(uint32_t number) {
    for (RunningEntry& e : gRunning)
        if (number != 0 && e.number == number) return &e;
    return nullptr;
}

std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

const char* BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

bool TaskOfInstance(HINSTANCE instance) {
    TASKENTRY t;
    for (BOOL more = TaskFirst(&t); more; more = TaskNext(&t))
        if (t.hInst == instance) return true;
    return false;
}

bool Ended(const ModuleEntry& m) {
    if (m.dosBox) return !TaskOfInstance(m.instance);
    return GetModuleHandle(m.fileName) != m.module;
}

void LogoutEntry(const RunningEntry& e) {
    UseDatasetUser(e.dataset);
    LogoutById(e.applicationId, e.dataset);
    KeepDatasetUser(e.dataset);
}

}  // namespace

int16_t UseDatasetUser(const char* dataset) {
    gCurrentDataset = dataset ? dataset : "";
    for (const DatasetUser& u : gUsers)
        if (u.dataset == dataset) {
            gMeter.userNumber = u.number;
            gMeter.userPosition = u.position;
            return 1;
        }
    if (!FindUserRecord(dataset)) return 0;
    gUsers.push_back({dataset, gMeter.userNumber, gMeter.userPosition});
    return 1;
}

void KeepDatasetUser(const char* dataset) {
    if (gMeter.userNumber == 0 || gMeter.userNumber == kUnknownUser) return;
    for (DatasetUser& u : gUsers)
        if (u.dataset == dataset) {
            u.number = gMeter.userNumber;
            u.position = gMeter.userPosition;
            return;
        }
    gUsers.push_back({dataset, gMeter.userNumber, gMeter.userPosition});
}

void ForgetDatasetUsers() { gUsers.clear(); }

LRESULT RegisterRun(RunningAppNotice& notice) {
    // A notice without a dataset names the monitor's own.
    std::string dataset = Text(notice.dataset, sizeof notice.dataset);
    if (dataset.empty()) dataset = CurrentSettings().dataset;
    for (RunningEntry& e : gRunning)
        if (e.applicationId == notice.applicationId && dataset == e.dataset) {
            e.joining = false;
            notice.entry = e.number;
            return 1;
        }
    RunningEntry e;
    e.number = gNextNumber++;
    e.applicationId = notice.applicationId;
    CopyText(e.dataset, sizeof e.dataset, dataset);
    e.start = dos::Now();
    e.registered = GetTickCount();
    gRunning.push_front(e);
    notice.entry = e.number;
    const std::string code = Text(notice.projectCode, sizeof notice.projectCode);
    UseDatasetUser(e.dataset);
    const int16_t written = WriteLogin(e.applicationId, e.dataset, code.c_str(), kLoginTypeInUse);
    KeepDatasetUser(e.dataset);
    // An entry without its in-use record is no running copy (its copy goes back).
    if (!written) {
        gRunning.remove_if([&](const RunningEntry& r) { return r.number == notice.entry; });
        notice.entry = 0;
    }
    return written;
}

LRESULT AddModule(RunningAppNotice& notice) {
    RunningEntry* e = ByNumber(notice.entry);
    if (!e) return 1;
    ModuleEntry m;
    CopyText(m.fileName, sizeof m.fileName, Text(notice.module, sizeof notice.module));
    m.module = GetModuleHandle(m.fileName);
    m.instance = notice.instance;
    const char* base = BaseName(m.fileName);
    m.dosBox = strcasecmp(base, "WINOLDAP.MOD") == 0 || strcasecmp(base, "WINOA386.MOD") == 0;
    e->modules.push_front(m);
    return 1;
}

void CheckRunning() {
    // The task walk forgets the tasks that ended.
    TASKENTRY t;
    TaskFirst(&t);
    for (auto it = gRunning.begin(); it != gRunning.end();) {
        const bool hadModules = !it->modules.empty();
        auto ended = std::find_if(it->modules.begin(), it->modules.end(), Ended);
        if (ended != it->modules.end()) it->modules.erase(ended);
        // An entry that never got a module goes once its start has had time to report one.
        const bool waiting = !hadModules && GetTickCount() - it->registered < kFirstModuleWait;
        const bool joining = it->joining && GetTickCount() - it->joined < kFirstModuleWait;
        if (!it->modules.empty() || waiting || joining) {
            ++it;
            continue;
        }
        RunningEntry gone = *it;
        it = gRunning.erase(it);
        LogoutEntry(gone);
    }
}

void LogoutAll() {
    while (!gRunning.empty()) {
        RunningEntry gone = gRunning.front();
        gRunning.pop_front();
        LogoutEntry(gone);
    }
}

bool IsRunning(uint32_t applicationId) {
    return std::any_of(gRunning.begin(), gRunning.end(), [&](const RunningEntry& e) {
        return e.applicationId == applicationId && gCurrentDataset == e.dataset;
    });
}

bool JoinRunning(uint32_t applicationId) {
    for (RunningEntry& e : gRunning)
        if (e.applicationId == applicationId && gCurrentDataset == e.dataset) {
            e.joining = true;
            e.joined = GetTickCount();
            return true;
        }
    return false;
}

size_t RunningCount() { return gRunning.size(); }

size_t ModuleCount(uint32_t applicationId) {
    for (const RunningEntry& e : gRunning)
        if (e.applicationId == applicationId) return e.modules.size();
    return 0;
}

void ForgetRunning() { gRunning.clear(); }

}  // namespace talvorwn
