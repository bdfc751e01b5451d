// Item evaluation: the eight assignment tests of an item combined by the item
// expression of ZORP.INI into whether the item is shown.
#include <cctype>
#include <cstring>

#include "agents/cpanel/cpanel.h"
#include "platform/dos/dos.h"

namespace cpanel {

EvaluationCalls Evaluation;
char ItemExpression[128] = {};
int16_t NetworkDefault = 0, StationsDefault = 0, HardwareDefault = 0, GroupsDefault = 0, UsersDefault = 0,
        FileDefault = 0, DirDefault = 0, ContextDefault = 0;
int16_t ExpressionFailed = 0;

namespace {

constexpr const char* kDefaultExpression = "network|stations|hardware|groups|users|file|dir|context";

int16_t Test(int16_t (*test)(const char*), const char* list, int16_t def) {
    if (!list || !*list) return def;
    return test ? test(list) : def;
}

// The list as a path: at most 255 characters, trimmed and expanded.
void PreparePath(const char* list, char (&buffer)[300]) {
    CopyField(buffer, 256, list);
    if (Evaluation.TrimText) Evaluation.TrimText(buffer);
    if (Evaluation.ExpandEnvVars) Evaluation.ExpandEnvVars(buffer);
}

UINT ErrorText(int code) {
    switch (code) {
        case 10: return 3480;
        case 20: return 3490;
        case 30: return 3500;
        case 40: return 3510;
        case 50: return 3520;
        case 60: return 3530;
        case 70: return 3540;
        default: return 3520;
    }
}

}  // namespace

void ReadEvaluationSettings() {
    GetPrivateProfileString("Item Evaluation", "ExprEval", kDefaultExpression, ItemExpression, int(sizeof ItemExpression),
                            "ZORP.INI");
    NetworkDefault = StationsDefault = HardwareDefault = GroupsDefault = UsersDefault = FileDefault = DirDefault =
        ContextDefault = 0;
    if (!ItemExpression[0]) return;
    auto read = [](const char* key) { return int16_t(GetPrivateProfileInt("Item Evaluation", key, -1, "ZORP.INI")); };
    NetworkDefault = read("NetworkDefault");
    StationsDefault = read("StationsDefault");
    GroupsDefault = read("GroupsDefault");
    UsersDefault = read("UsersDefault");
    FileDefault = read("FileDefault");
    DirDefault = read("DirDefault");
    HardwareDefault = read("HardwareDefault");
    ContextDefault = read("ContextDefault");
}

int EvaluateItem(const char* stations, const char* hardware, const char* network, const char* groups,
                 const char* users, const char* file, const char* dir, const char* context) {
    const int16_t n = Test(Evaluation.InNetworkList, network, NetworkDefault);
    const int16_t s = Test(Evaluation.InStationList, stations, StationsDefault);
    const int16_t h = Test(Evaluation.InHardwareList, hardware, HardwareDefault);
    const int16_t g = Test(Evaluation.InGroupList, groups, GroupsDefault);
    const int16_t u = Test(Evaluation.InUserList, users, UsersDefault);
    const int16_t f = file && *file ? int16_t(TestAssignedFile(file)) : FileDefault;
    const int16_t d = dir && *dir ? int16_t(TestAssignedDir(dir)) : DirDefault;
    const int16_t c = Test(Evaluation.InContextList, context, ContextDefault);
    if (ExpressionFailed) return 0;
    const int16_t result = Evaluation.Evaluate ? Evaluation.Evaluate(ItemExpression, n, s, h, g, u, f, d, c) : 1;
    if (result == 0 || result == 1) return result;
    if (result < 0) return 0;
    const char* caption = LoadText(3550);
    const char* text = LoadText(ErrorText(result));
    MessageBox(0, text ? text : "", caption ? caption : "", MB_OK | MB_ICONSTOP);
    ExpressionFailed = 1;
    return 0;
}

int EvaluateItemLists(const ItemRecord& r) {
    return EvaluateItem(r.AssignToStation, r.AssignToHardware, r.AssignToNetwork, r.AssignToGroup, r.AssignToUser,
                        r.AssignToFile, r.AssignToDir, r.AssignToContext);
}

int TestAssignedFile(const char* list) {
    char buffer[300];
    PreparePath(list, buffer);
    if (!buffer[0]) return 0;
    return dos::FindEntries(buffer, 0).empty() ? 0 : 1;
}

int TestAssignedDir(const char* list) {
    char buffer[300];
    PreparePath(list, buffer);
    size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '\\') buffer[--n] = '\0';
    if (!n) return 0;
    for (const dos::FoundEntry& e : dos::FindEntries(buffer, dos::kFindDirectory))
        if (e.directory) return 1;
    if (n == 2 && buffer[1] == ':') return dos::KindOfDrive(char(std::toupper(static_cast<unsigned char>(buffer[0])))) !=
                                                   dos::DriveKind::None
                                               ? 1
                                               : 0;
    return 0;
}

}  // namespace cpanel
