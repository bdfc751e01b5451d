// The directory back-end's slots: the user's identity read from the
// directory, the user's groups, the assignment list tests against the user's
// name, container and group memberships, the password and object tests.
#include <cstdio>
#include <cstdlib>

#include "netlib/env.h"
#include "netlib/netware/ndsinternal.h"
#include "netlib/netware/netware.h"

namespace nds {
namespace {

// The logged-in user's canonical (typed, full) name; the caller holds the
// context. false after recording the call that failed.
bool ReadUserName(char* canonical) {
    NdsContext ctx = NdsGetContext();
    char me[kNdsNameSize] = {};
    if (int32_t e = NWDSWhoAmI(ctx, me)) {
        NdsRecordCall("NWDSWhoAmI", e);
        return false;
    }
    if (int32_t e = NWDSCanonicalizeName(ctx, me, canonical)) {
        NdsRecordCall("NWDSCanonicalizeName", e);
        return false;
    }
    canonical[kNdsNameSize - 1] = '\0';
    return true;
}

// The entries of an assignment list, each without its "!" (negated tells
// whether it had one); walk answers true to stop at that entry.
template <class Walk>
void ForEachEntry(const char* list, Walk walk) {
    void* state = nullptr;
    for (char* entry = NextToken(list, ",", &state); entry; entry = NextToken(nullptr, ",", &state)) {
        bool negated = entry[0] == '!';
        if (walk(negated ? entry + 1 : entry, negated)) break;
    }
    std::free(state);
}

// One group name offered to an InGroupList test.
int16_t GroupTest(const char* group, const char*, int16_t, void* userData) {
    auto* t = static_cast<NdsGroupTest*>(userData);
    if (t->matched || !group) return 1;
    const std::string first = FormatNdsName(group, kNdsFormatFirstOnly);
    const std::string container = FormatNdsName(group, kNdsFormatNoFirst);
    ForEachEntry(t->list, [&](const char* entry, bool) {
        const std::string e = FormatNdsName(entry, kNdsFormatTypeless);
        bool match = e.find('.') != std::string::npos
                         ? EqualNoCase(group, e.c_str())
                         : EqualNoCase(first.c_str(), e.c_str()) && EqualNoCase(container.c_str(), t->container);
        if (match) t->matched = 1;
        return match;
    });
    return 1;
}

// Whether the text ends with the tail, without regard to case.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && EqualNoCase(text.c_str() + (text.size() - tail.size()), tail.c_str());
}

// The password checked for the user logged in, on a context of its own
// (nothing is recorded).
int16_t CheckOwnPassword(const char* password) {
    NdsContext ctx = NwDsOpenContext();
    if (int32_t(ctx) <= 0) return 0;
    char me[kNdsNameSize] = {};
    int16_t ok = NWDSWhoAmI(ctx, me) == 0 && NwDsCheckPassword(ctx, 0, me, password) == 0 ? 1 : 0;
    NWDSFreeContext(ctx);
    return ok;
}

}  // namespace

int16_t GetUserId(char* out, int16_t size) {
    char canonical[kNdsNameSize] = {};
    {
        HeldContext held;
        if (!held.held || !ReadUserName(canonical)) return 0;
    }
    if (!out || size <= 0) return 0;
    CopyText(out, size_t(size), FormatNdsName(canonical, kNdsFormatTypeless));
    return 1;
}

int16_t GetUserShortName(char* out, int16_t size) {
    char id[kNdsTextSize] = {};
    if (!GetUserId(id, int16_t(sizeof id)) || !out || size <= 0) return 0;
    CopyText(out, size_t(size), FormatNdsName(id, kNdsFormatFirstOnly));
    return 1;
}

int16_t EnumUserGroups(const char*, const char* user, NetObjectCallback callback, void* userData) {
    char name[128];
    std::snprintf(name, sizeof name, ".%s", user ? user : "");
    // Who is logged in, on a context of its own made for the check.
    NdsContext ctx = NwDsOpenContext();
    if (int32_t(ctx) <= 0) return Failed("NwDsOpenContext", int32_t(ctx));
    char me[kNdsNameSize] = {};
    int32_t e = NWDSWhoAmI(ctx, me);
    NWDSFreeContext(ctx);
    if (e) return Failed("NWDSWhoAmI", e);
    ObjectScope scope{};
    scope.user = name;
    return NetEnumObjects(NET_OBJ_GROUP, 0, &scope, callback, userData) == 1 ? 1 : 0;
}

int16_t InContextList(const char* list) {
    if (!list || !*list) return 1;
    HeldContext held;
    char canonical[kNdsNameSize] = {};
    if (!held.held || !ReadUserName(canonical)) return 0;
    const std::string container = FormatNdsName(canonical, kNdsFormatTypeless | kNdsFormatNoFirst);
    bool matched = false, negated = false;
    ForEachEntry(list, [&](const char* entry, bool bang) {
        negated = negated || bang;
        const std::string e = FormatNdsName(entry, kNdsFormatTypeless);
        // The container itself, or one below it: the entry after a component boundary.
        matched = !e.empty() && (EqualNoCase(container.c_str(), e.c_str()) || EndsWithNoCase(container, "." + e));
        return matched;
    });
    return int16_t((matched ? 1 : 0) ^ (negated ? 1 : 0));
}

int16_t InUserList(const char* list) {
    if (!list || !*list) return 1;
    char variable[127];
    GetMasterEnvVar("V_USER", variable, sizeof variable);
    HeldContext held;
    char canonical[kNdsNameSize] = {};
    if (!held.held || !ReadUserName(canonical)) return 0;
    const std::string full = FormatNdsName(canonical, kNdsFormatTypeless);
    const std::string shortName = FormatNdsName(full.c_str(), kNdsFormatFirstOnly);
    bool matched = false, negated = false;
    ForEachEntry(list, [&](const char* entry, bool bang) {
        negated = negated || bang;
        const std::string e = FormatNdsName(entry, kNdsFormatTypeless);
        // V_USER stands in only where the directory gives no identity.
        matched = (!full.empty() && (EqualNoCase(e.c_str(), full.c_str()) || EqualNoCase(e.c_str(), shortName.c_str()))) ||
                  (full.empty() && variable[0] && EqualNoCase(entry, variable));
        return matched;
    });
    return int16_t((matched ? 1 : 0) ^ (negated ? 1 : 0));
}

int16_t InGroupList(const char* list) {
    NdsGroupTest test{};
    test.list = list ? list : "";
    {
        HeldContext held;
        char canonical[kNdsNameSize] = {};
        if (!held.held || !ReadUserName(canonical)) return 0;
        const std::string typeless = FormatNdsName(canonical, kNdsFormatTypeless);
        CopyText(test.user, sizeof test.user, "." + typeless);
        CopyText(test.container, sizeof test.container, FormatNdsName(canonical, kNdsFormatTypeless | kNdsFormatNoFirst));
        // The list's "!" marks, read once: they hold whatever groups the user has.
        ForEachEntry(test.list, [&](const char*, bool bang) {
            if (bang) test.negated = 1;
            return false;
        });
        ObjectScope scope{};
        scope.user = test.user;
        EnumNetObjects(NET_OBJ_GROUP, 0, &scope, GroupTest, &test);
    }
    if (!test.matched) EnumLocalGroups(GroupTest, &test);
    return int16_t(test.matched ^ test.negated);
}

int16_t VerifyPassword(const char* password) { return CheckOwnPassword(password); }

int16_t ObjectExists(int16_t kinds, const char*, const char* name) {
    HeldContext held;
    if (!held.held) return 0;
    char distName[kNdsNameSize] = {};
    NdsObjectInfo info{};
    if (int32_t e = NWDSReadObjectInfo(NdsGetContext(), name, distName, &info)) {
        NdsSetLastError("NWDSReadObjectInfo", e);
        return 0;
    }
    info.baseClass[sizeof info.baseClass - 1] = '\0';
    return (KindOfClass(info.baseClass) & kinds) ? 1 : 0;
}

void Fill(NetOps& ops) {
    ops.EnumNetObjects = EnumNetObjects;
    ops.EnumUserGroups = EnumUserGroups;
    ops.InContextList = InContextList;
    ops.InGroupList = InGroupList;
    ops.VerifyPassword = VerifyPassword;
    ops.InUserList = InUserList;
    ops.GetBroadcastMessage = netware::GetBroadcastMessage;
    ops.GetUserShortName = GetUserShortName;
    ops.GetUserId = GetUserId;
    ops.SendNetMessage = SendNetMessage;
    ops.ObjectExists = ObjectExists;
}

}  // namespace nds
