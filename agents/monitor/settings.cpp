// The monitor's settings: the kuv.ini keys of "Velmo Application Agent", then
// the options, which win.
#include <cstring>
#include <string>
#include <strings.h>

#include "agents/monitor/monitor.h"
#include "dataset/dataset.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace talvorwn {
namespace {

constexpr const char* kSection = "Velmo Application Agent";

// The settings the option handlers fill (a handler has no context of its own).
Settings* gParsing = nullptr;
bool gUsage = false;

// Flags other than ignoretemp take effect only for these values.
bool FlagOn(const char* value) {
    if (!value || !*value) return true;
    return strcasecmp(value, "Yes") == 0 || strcasecmp(value, "On") == 0 || std::strcmp(value, "Y") == 0 ||
           std::strcmp(value, "TRUE") == 0 || std::strcmp(value, "1") == 0;
}

int16_t OnHelp(const char*) {
    gUsage = true;
    return 1;
}
int16_t OnDataset(const char* value) {
    if (!value || std::strlen(value) >= sizeof gParsing->dataset) return 0;
    CopyText(gParsing->dataset, sizeof gParsing->dataset, value);
    return 1;
}
int16_t OnExtensions(const char* value) { return SetAddedExtensions(value, *gParsing); }
int16_t OnSecure(const char* v) {
    if (FlagOn(v)) gParsing->mode = kSecure;
    return 1;
}
int16_t OnNonSecure(const char* v) {
    if (FlagOn(v)) gParsing->mode = kNonSecure;
    return 1;
}
int16_t OnAuditOnly(const char* v) {
    if (FlagOn(v)) gParsing->mode = kAuditOnly;
    return 1;
}
int16_t OnNotify(const char* v) {
    if (FlagOn(v)) gParsing->notify = 1;
    return 1;
}
int16_t OnIgnoreLocal(const char* v) {
    if (FlagOn(v)) gParsing->ignoreLocal = 1;
    return 1;
}
int16_t OnIgnoreTemp(const char*) {
    gParsing->ignoreTemp = 1;
    return 1;
}

OptionEntry Entry(const char* name, OptionHandler handler, const char* key = "") {
    OptionEntry e{};
    CopyText(e.name, sizeof e.name, name);
    e.handler = handler;
    CopyText(e.key, sizeof e.key, key);
    return e;
}

int16_t OptionError(int16_t code, const char* text) {
    ShowString(code == 1 ? kSyntaxError : code == 2 ? kMissingArgument : code == 3 ? kInvalidValue : kUnknownError,
               text);
    return 0;
}

// The kuv.ini along the program search path, else "kuv.ini" (of the Windows
// directory); a file of the current directory is named as such.
std::string KuvIni() {
    char found[260] = {};
    LocateKuvIni(found, sizeof found);
    std::string name = found[0] ? found : "kuv.ini";
    if (name.find_first_of(":\\/") == std::string::npos && dos::FileExists(name)) name = ".\\" + name;
    return name;
}

}  // namespace

int16_t SetAddedExtensions(const char* list, Settings& out) {
    char parsed[kAddedExtensions][kExtensionLength + 1] = {};
    int count = 0;
    const char* p = list ? list : "";
    while (*p) {
        const char* end = std::strchr(p, ',');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length > 0) {
            if (length > size_t(kExtensionLength) || count == kAddedExtensions) return 0;
            std::memcpy(parsed[count], p, length);
            parsed[count][length] = '\0';
            ++count;
        }
        if (!end) break;
        p = end + 1;
    }
    std::memcpy(out.added, parsed, sizeof parsed);
    out.addedCount = int16_t(count);
    return 1;
}

int16_t ReadSettings(char** arguments, int count, Settings& out) {
    const std::string ini = KuvIni();
    if (GetPrivateProfileInt(kSection, "nonsecure", 0, ini.c_str()) != 0) out.mode = kNonSecure;
    if (GetPrivateProfileInt(kSection, "auditonly", 0, ini.c_str()) != 0) out.mode = kAuditOnly;
    out.notify = GetPrivateProfileInt(kSection, "notify", 0, ini.c_str()) != 0;
    out.ignoreLocal = GetPrivateProfileInt(kSection, "ignorelocal", 0, ini.c_str()) != 0;
    out.ignoreTemp = GetPrivateProfileInt(kSection, "ignoretemp", 0, ini.c_str()) != 0;

    OptionEntry table[] = {
        Entry("?", OnHelp),
        Entry("d", OnDataset, "dataset"),
        Entry("e", OnExtensions, "addedextensions"),
        Entry("secure", OnSecure),
        Entry("nonsecure", OnNonSecure),
        Entry("auditonly", OnAuditOnly),
        Entry("notify", OnNotify),
        Entry("ignorelocal", OnIgnoreLocal),
        Entry("ignoretemp", OnIgnoreTemp),
        OptionEntry{},
    };
    gParsing = &out;
    gUsage = false;
    const int16_t parsed = ParseOptions(arguments, count, table, kSection, OptionError);
    gParsing = nullptr;
    if (!parsed) return 0;
    return gUsage ? 2 : 1;
}

}  // namespace talvorwn
