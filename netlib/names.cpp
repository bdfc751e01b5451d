// The table of network names and keywords, and the library's version.
#include <cstdio>
#include <cstring>

#include "netlib/env.h"
#include "netlib/net.h"

namespace {

struct NetworkName {
    int16_t listed;
    const char* displayName;
    const char* keyword;
};

constexpr NetworkName kNetworkNameTable[8] = {
    {1, "3COM", "3COM"},
    {1, "BANYAN VINES", "BANYAN"},
    {1, "MICROSOFT LAN MANAGER", "LANMAN"},
    {1, "MICROSOFT LAN SERVER", "LANSERVER"},
    {1, "NOVELL NETWARE", "NOVELL"},
    {1, "DEC PATHWORKS", "PATHWORKS"},
    {0, "NOVELL NETWARE", "NETWARE"},
    {0, "BANYAN VINES", "VINES"},
};

// The build date and time as the standard date text, "Wed Jan  2 02:03:55 1980".
void BuildText(char* out, size_t size) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* date = __DATE__;  // "Mmm dd yyyy"
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (std::strncmp(date, kMonths + m * 3, 3) == 0) month = m + 1;
    int day = 0, year = 0;
    std::sscanf(date + 4, "%d %d", &day, &year);
    // Day of the week (Sakamoto's method).
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = month < 3 ? year - 1 : year;
    int weekday = (y + y / 4 - y / 100 + y / 400 + kOffsets[month > 0 ? month - 1 : 0] + day) % 7;
    std::snprintf(out, size, "%s %.3s%3d %s %d", kDays[weekday], date, day, __TIME__, year);
}

}  // namespace

int16_t NetNameToKeyword(const char* displayName, char* out, size_t size) {
    if (!displayName) return 0;
    for (const NetworkName& n : kNetworkNameTable)
        if (EqualNoCase(displayName, n.displayName)) {
            if (out) CopyText(out, size, n.keyword);
            return 1;
        }
    return 0;
}

int16_t NetKeywordToName(const char* keyword, char* out, size_t size) {
    if (!keyword) return 0;
    for (const NetworkName& n : kNetworkNameTable)
        if (EqualNoCase(keyword, n.keyword)) {
            if (out) CopyText(out, size, n.displayName);
            return 1;
        }
    return 0;
}

int16_t NetIsNetworkKeyword(const char* text) {
    if (!text) return 0;
    for (const NetworkName& n : kNetworkNameTable)
        if (EqualNoCase(text, n.keyword)) return 1;
    return 0;
}

int16_t NetEnumNetworkNames(int16_t (*callback)(const char* displayName, void* userData), void* userData) {
    for (const NetworkName& n : kNetworkNameTable)
        if (n.listed && callback) callback(n.displayName, userData);
    return 1;
}

int16_t GetLibraryVersion(char* name, size_t nameSize, char* build, size_t buildSize) {
    if (name) CopyText(name, nameSize, "KRTL");
    if (build && buildSize) BuildText(build, buildSize);
    return 1;
}
