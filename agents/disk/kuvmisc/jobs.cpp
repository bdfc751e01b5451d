// KUVMISC's job command: a program started by argument vector, waited for.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "platform/dos/dos.h"

int16_t RunJobCommand(const char* command) {
    if (!command) return 0;
    const std::vector<std::string> argv = dos::SplitCommandTail(std::string(command, strnlen(command, 127)));
    const UINT instance = win::StartTask(argv, "", SW_SHOWNORMAL);
    if (instance <= 32) return 0;
    for (;;) {
        bool running = false;
        TASKENTRY te;
        for (BOOL ok = TaskFirst(&te); ok; ok = TaskNext(&te)) running = running || te.hInst == instance;
        if (!running) return 1;
        // The program's windows go on while it waits.
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
