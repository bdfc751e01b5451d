// The VINES group list test: the user's group is the middle part of its
// StreetTalk name.
#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "netlib/vines/vines.h"

namespace vines {
namespace {

struct LocalSearch {
    const char* entry;
    bool found;
};

int16_t CompareLocal(const char* name, const char*, int16_t, void* userData) {
    auto* search = static_cast<LocalSearch*>(userData);
    if (name && !search->found && EqualNoCase(name, search->entry)) search->found = true;
    return 1;
}

}  // namespace

int16_t VinesInGroupList(const char* list) {
    char user[256];
    CopyText(user, sizeof user, NetGetUserId());
    char* first = std::strchr(user, '@');
    char* second = first ? std::strchr(first + 1, '@') : nullptr;
    if (!second) return 0;
    char groupOrg[256], group[256];
    CopyText(groupOrg, sizeof groupOrg, first + 1);  // group@organization
    *second = '\0';
    CopyText(group, sizeof group, first + 1);

    bool negated = false, matched = false;
    void* state = nullptr;
    for (char* entry = list ? NextToken(list, ",", &state) : nullptr; entry; entry = NextToken(nullptr, ",", &state)) {
        if (entry[0] == '!') {
            ++entry;
            negated = true;
        }
        if (EqualNoCase(entry, groupOrg) || EqualNoCase(entry, group)) {
            matched = true;
            break;
        }
        LocalSearch search{entry, false};
        EnumLocalGroups(CompareLocal, &search);
        if (search.found) {
            matched = true;
            break;
        }
    }
    std::free(state);
    return int16_t((matched ? 1 : 0) ^ (negated ? 1 : 0));
}

}  // namespace vines
