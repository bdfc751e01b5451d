// The assignment browser of NIVRADLL for an item: the objects of the network
// (through KRTL's enumeration) and the hardware keywords are offered, the
// item's working copy is read and written through the two callbacks.
#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/system.h"
#include "netlib/netlib.h"

namespace cpanel {
namespace {

using AddObject = void (*)(const char* text, WORD type, void* data);
using ObjectSource = void (*)(AddObject add, void* data);
using SetSource = void (*)(ObjectSource);
using Browser = int (*)(HWND, const char*, int16_t, int16_t, int16_t, int16_t, int16_t, DWORD,
                        BOOL (*)(AssignEntrySink, DWORD, DWORD), BOOL (*)(AssignEntrySource, DWORD, DWORD));

struct Offering {
    AddObject add;
    void* data;
    WORD type;
};

int16_t OfferObject(const char* name, const char*, int16_t, void* user) {
    auto* o = static_cast<Offering*>(user);
    if (name && *name) o->add(name, o->type, o->data);
    return 1;
}

int16_t OfferKeyword(const char* keyword, const char*, int16_t, void* user) {
    auto* o = static_cast<Offering*>(user);
    if (keyword && *keyword) o->add(keyword, 16, o->data);
    return 1;
}

void NetworkObjects(AddObject add, void* data) {
    if (!add) return;
    if (Krtl().NetEnumObjects) {
        ObjectScope scope{};
        Offering users{add, data, 2}, groups{add, data, 4}, servers{add, data, 8};
        Krtl().NetEnumObjects(NET_OBJ_USER, 0, &scope, OfferObject, &users);
        Krtl().NetEnumObjects(NET_OBJ_GROUP, 0, &scope, OfferObject, &groups);
        // The logged-in stations are named by their users' logins; the servers stand as stations of the LAN.
        Krtl().NetEnumObjects(NET_OBJ_SERVER, 0, &scope, OfferObject, &servers);
    }
    Offering keywords{add, data, 16};
    NetEnumHardwareKeywords(OfferKeyword, &keywords);
}

}  // namespace

void RunAssignmentBrowser(HWND owner, int item) {
    const HINSTANCE library = LoadLibrary("NIVRADLL");
    if (library <= 32) return;
    const auto browser = reinterpret_cast<Browser>(GetProcAddress(library, MAKEINTRESOURCE(21)));
    const auto setSource = reinterpret_cast<SetSource>(GetProcAddress(library, MAKEINTRESOURCE(22)));
    if (browser) {
        if (setSource) setSource(NetworkObjects);
        const char* title = LoadText(3700);
        char buffer[64] = {};
        CopyField(buffer, sizeof buffer, title);
        const auto put = reinterpret_cast<BOOL (*)(AssignEntrySink, DWORD, DWORD)>(
            MakeProcInstance(reinterpret_cast<FARPROC>(&PUTASSIGNDLGDATA), ProgramInstanceHandle));
        const auto get = reinterpret_cast<BOOL (*)(AssignEntrySource, DWORD, DWORD)>(
            MakeProcInstance(reinterpret_cast<FARPROC>(&GETASSIGNDLGDATA), ProgramInstanceHandle));
        browser(owner, buffer, -1, 2, 1, 0, 0, DWORD(item), put, get);
        FreeProcInstance(reinterpret_cast<FARPROC>(put));
        FreeProcInstance(reinterpret_cast<FARPROC>(get));
        if (setSource) setSource(nullptr);
    }
    FreeLibrary(library);
}

}  // namespace cpanel
