// Assignment list tests. A list is comma-separated; empty entries are skipped
// and entries are not trimmed. The test is true when an entry matches (entries
// after the first match are not read), inverted when any entry read began with
// '!'. An absent or empty list is true.
#include "netlib/lists.h"

#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "netlib/net.h"

namespace {

template <class Match>
int16_t ScanList(const char* list, Match match) {
    if (!list || !*list) return 1;
    bool negated = false, matched = false;
    void* state = nullptr;
    for (char* entry = NextToken(list, ",", &state); entry; entry = NextToken(nullptr, ",", &state)) {
        if (entry[0] == '!') {
            ++entry;
            negated = true;
        }
        if (match(entry)) {
            matched = true;
            break;
        }
    }
    std::free(state);
    return int16_t((matched ? 1 : 0) ^ (negated ? 1 : 0));
}

struct GroupSearch {
    const char* entry;
    bool found;
};

int16_t CompareGroup(const char* name, const char*, int16_t, void* userData) {
    auto* search = static_cast<GroupSearch*>(userData);
    if (name && EqualNoCase(name, search->entry)) {
        search->found = true;
        return 0;  // found: stop
    }
    return 1;
}

}  // namespace

namespace generic {

int16_t InUserList(const char* list) {
    char user[127];
    GetMasterEnvVar("V_USER", user, sizeof user);
    return ScanList(list, [&](char* entry) {
        for (char* c = entry; *c; ++c)
            if (*c == '~') *c = ' ';
        return EqualNoCase(entry, NetGetUserId()) || EqualNoCase(entry, NetGetUserShortName()) ||
               EqualNoCase(entry, user);
    });
}

int16_t InGroupList(const char* list) {
    return ScanList(list, [&](char* entry) {
        char user[kNetIdentitySize];
        CopyText(user, sizeof user, NetGetUserId());
        GroupSearch search{entry, false};
        NetEnumUserGroups(user, CompareGroup, &search);
        return search.found;
    });
}

}  // namespace generic

int16_t NetInStationList(const char* list) {
    char station[127];
    GetMasterEnvVar("V_STATION", station, sizeof station);
    return ScanList(list, [&](char* entry) {
        return EqualNoCase(entry, NetGetStationName()) || EqualNoCase(entry, station);
    });
}

int16_t NetInNetworkList(const char* list) {
    NetType type = NetGetType();
    return ScanList(list, [&](char* entry) {
        switch (type) {
        case NET_NETWARE:
        case NET_NDS:
            return EqualNoCase(entry, "NOVELL") || EqualNoCase(entry, "NETWARE");
        case NET_VINES:
            return EqualNoCase(entry, "BANYAN") || EqualNoCase(entry, "VINES");
        case NET_LANMAN:
            return EqualNoCase(entry, "LANMAN") || EqualNoCase(entry, "3COM") || EqualNoCase(entry, "LANSERVER") ||
                   EqualNoCase(entry, "PATHWORKS");
        default:
            return false;
        }
    });
}
