#pragma once
// Shared by the VINES back-end's sources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netlib/net.h"
#include "netlib/vines/client.h"

namespace vines {

// A StreetTalk session of one operation: opened here (no address, kind 1,
// option 0) and closed when it goes out of scope.
struct OwnSession {
    VinesSession record{};
    bool opened = false;
    OwnSession() { opened = VinesOpenSession(nullptr, 1, 0, &record) == 0; }
    ~OwnSession() {
        if (opened) VinesCloseSession(&record);
    }
    OwnSession(const OwnSession&) = delete;
    OwnSession& operator=(const OwnSession&) = delete;
};

// Calls visit(name) for every name of the enumeration of pattern on the
// session, batch after batch from resume value 0, until the client answers
// an error (the end of the list among them) or visit answers false. false
// when visit stopped it.
template <class Visit>
bool VinesEnumByPattern(VinesSession* session, const char* pattern, uint16_t nameClass, uint16_t mode,
                        const uint16_t* selection, Visit visit) {
    uint16_t resume = 0;
    for (;;) {
        VinesValue value{};
        uint16_t before = resume;
        if (VinesEnumItems(session, pattern, nameClass, mode, selection, &resume, &value) != 0) return true;
        if (value.type == 8) std::free(value.t8.data);
        if (value.type == 5 || value.type == 6)
            for (uint16_t i = 0; i < value.list.count; ++i)
                if (!visit(static_cast<const char*>(value.list.names[i]))) return false;
        if (resume == before) return true;  // a list that does not move on has ended
    }
}

}  // namespace vines
