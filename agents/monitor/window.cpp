// The monitor's window procedure TALVORWNWNDPROC and the messages of other
// programs: launching a metered program by tag, logging one out, listing its
// users, cleaning up in-use records, and giving a copy back.
#include <cctype>
#include <cstring>
#include <string>

#include "agents/monitor/intercept.h"
#include "agents/monitor/internal.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace talvorwn {
namespace {

std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The text of a global block a sender handed over; the block is freed.
std::string TakeGlobalText(HGLOBAL block, size_t width) {
    std::string text;
    if (!block) return text;
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
        const size_t size = GlobalSize(block);
        text = std::string(p, strnlen(p, size < width ? size : width));
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return text;
}

// The program record of a tag in file 13 of the dataset (read with the
// no-wait lock under the lock wait); false with string 116 when the file does
// not open, false when the record cannot be read.
bool ReadProgram(const char* tag, const char* dataset, ApplicationRecord& program) {
    uint8_t pos[recmgr::kPositionBlockSize] = {};
    if (!OpenDatasetFile(pos, dataset, kApplicationFile)) {
        ShowString(kBadDataset, dataset);
        return false;
    }
    uint8_t key[recmgr::kMaxKeyLength + 1] = {};
    CopyString(reinterpret_cast<char*>(key), tag, 32);
    std::memset(&program, 0, sizeof program);
    uint16_t length = sizeof program;
    const int16_t status = AccessLockWait(kDatasetAccess, recmgr::kOpGetEqual, pos, &program, &length, key, 1);
    CloseDatasetFile(pos);
    return status == 0;
}

}  // namespace

LRESULT LaunchTag(const LaunchRequest& request) {
    const std::string tag = Text(request.tag, sizeof request.tag);
    const std::string dataset = Text(request.dataset, sizeof request.dataset);
    ApplicationRecord program;
    if (!ReadProgram(tag.c_str(), dataset.c_str(), program)) return 0;
    char code[64] = {};
    if (!UseDatasetUser(dataset.c_str())) return 0;
    const int16_t allowed = MeterCheckAvailableById(program.applicationId, dataset.c_str(), code);
    KeepDatasetUser(dataset.c_str());
    if (!allowed) return 0;
    const std::string command = Text(request.command, sizeof request.command);
    if (command.empty()) {
        ShowString(kNoCommand, tag.c_str());
        return 0;
    }
    HCURSOR old = SetCursor(LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
    const std::string directory = Text(request.directory, sizeof request.directory);
    if (!directory.empty()) {
        dos::Regs r;
        if (directory.size() > 1 && directory[1] == ':') {
            r.ax = 0x0E00;
            r.dx = uint16_t(std::toupper(static_cast<unsigned char>(directory[0])) - 'A');
            dos::Int86(0x21, r);
        }
        char path[sizeof request.directory + 1] = {};
        CopyText(path, sizeof path, directory);
        r = dos::Regs{};
        r.ax = 0x3B00;
        r.ptr = path;
        dos::Int86(0x21, r);
    }
    // The start was checked and counted here: not through the interception again.
    const UINT result = RealWinExec(command.c_str(), request.show);
    if (result > 31) {
        RunningAppNotice notice;
        std::memset(&notice, 0, sizeof notice);
        notice.applicationId = program.applicationId;
        CopyText(notice.dataset, sizeof notice.dataset, dataset);
        const std::string module = Text(request.module, sizeof request.module);
        if (module.empty()) GetModuleFileName(HINSTANCE(result), notice.module, int(sizeof notice.module));
        else CopyText(notice.module, sizeof notice.module, module);
        notice.instance = HINSTANCE(result);
        CopyText(notice.projectCode, sizeof notice.projectCode, code);
        if (RegisterRun(notice)) AddModule(notice);
        else DecrementInUseCount(dataset.c_str(), program.applicationId);
    } else {
        ShowString(kCouldNotExecute, command.c_str());
    }
    SetCursor(old);
    return 0;
}

LRESULT LogoutTag(const char* tag, const char* dataset) {
    ApplicationRecord program;
    if (!ReadProgram(tag, dataset, program)) return 0;
    UseDatasetUser(dataset);
    LogoutById(program.applicationId, dataset);
    KeepDatasetUser(dataset);
    return 0;
}

LRESULT CleanLogins(WORD selection, const char* dataset) {
    UseDatasetUser(dataset);
    ResetLogins(selection, dataset);
    // The reset's own lookup leaves the core's user; the dataset's is kept apart.
    return 0;
}

LRESULT MonitorWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: SetTimer(hwnd, kTimerId, kTimerInterval, nullptr); return 0;
        case WM_TIMER: CheckRunning(); return 0;
        case WM_ENDSESSION:
            if (wParam) LogoutAll();
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kTimerId);
            PostQuitMessage(0);
            return 0;
        case MM_LAUNCHTAG:
            if (auto* r = PointerParam<LaunchRequest>(lParam)) LaunchTag(*r);
            return 0;
        case MM_NOTHING: return 0;
        case MM_SHOWUSERS: {
            const std::string tag = TakeGlobalText(HGLOBAL(wParam), 144);
            const std::string dataset = TakeGlobalText(HGLOBAL(LOWORD(DWORD(lParam))), 64);
            ShowUserList(tag.c_str(), dataset.c_str());
            return 0;
        }
        case MM_LOGOUTTAG: {
            const std::string tag = TakeGlobalText(HGLOBAL(wParam), 144);
            const std::string dataset = TakeGlobalText(HGLOBAL(LOWORD(DWORD(lParam))), 64);
            return LogoutTag(tag.c_str(), dataset.c_str());
        }
        case MM_CLEANLOGINS: {
            const std::string dataset = TakeGlobalText(HGLOBAL(LOWORD(DWORD(lParam))), 64);
            return CleanLogins(wParam, dataset.c_str());
        }
        case MM_CHECKSTART: {
            auto* r = PointerParam<StartCheckRequest>(lParam);
            return r ? CheckStart(*r) : 0;
        }
        case MM_REGISTERRUN: {
            auto* n = PointerParam<RunningAppNotice>(lParam);
            return n ? RegisterRun(*n) : 0;
        }
        case MM_ADDMODULE: {
            auto* n = PointerParam<RunningAppNotice>(lParam);
            return n ? AddModule(*n) : 1;
        }
        case MM_RELEASECOPY: {
            auto* n = PointerParam<RunningAppNotice>(lParam);
            if (!n) return 0;
            std::string dataset = Text(n->dataset, sizeof n->dataset);
            if (dataset.empty()) dataset = CurrentSettings().dataset;
            return DecrementInUseCount(dataset.c_str(), n->applicationId);
        }
        default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace talvorwn
