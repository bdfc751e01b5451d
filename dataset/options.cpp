// The option parser.
#include "dataset/options.h"

#include <cstring>

#include "netlib/netlib.h"

namespace {

constexpr size_t kWork = 128;  // working buffer of an argument and of a kuv.ini value

OptionIniReader gReader = ReadIniString;
OptionIniLocator gLocator = LocateKuvIni;

// The table's fixed texts may fill their 32 bytes; never read past them.
bool NameMatches(const char (&entry)[32], const char* typed) {
    size_t i = 0;
    for (; i < sizeof entry && entry[i] != '\0'; ++i)
        if (typed[i] == '\0' || UpperAscii(entry[i]) != UpperAscii(typed[i])) return false;
    return typed[i] == '\0';
}

bool EndOfTable(const OptionEntry& e) { return e.name[0] == '\0'; }

int16_t Fail(OptionErrorHandler handler, int16_t code, const char* text) {
    if (handler) handler(code, text);
    return 0;
}

bool Accepts(const OptionEntry& e, const char* value) { return !e.handler || e.handler(value) != 0; }

}  // namespace

void SetOptionIniReader(OptionIniReader reader, OptionIniLocator locator) {
    gReader = reader ? reader : ReadIniString;
    gLocator = locator ? locator : LocateKuvIni;
}

void ExpandQuoteEscapes(char* text) {
    if (!text) return;
    char* to = text;
    for (const char* from = text; *from; ++from) {
        if (from[0] == '@' && from[1] == '\'') {
            *to++ = '"';
            ++from;
        } else {
            *to++ = *from;
        }
    }
    *to = '\0';
}

int16_t ParseOptions(char** arguments, int count, OptionEntry* table, const char* section,
                     OptionErrorHandler errorHandler) {
    char iniName[260];
    gLocator(iniName, sizeof iniName);
    iniName[sizeof iniName - 1] = '\0';
    bool help = false;

    for (int a = 0; a < count && arguments; ++a) {
        const char* arg = arguments[a] ? arguments[a] : "";
        char work[kWork];
        size_t len = std::strlen(arg);
        if (len >= sizeof work) return Fail(errorHandler, 1, arg);  // does not fit the buffer
        std::memcpy(work, arg, len + 1);
        ExpandEnvVars(work, sizeof work);
        if (work[0] != '-') return Fail(errorHandler, 1, work);

        char* value = std::strchr(work, ':');
        if (value) *value++ = '\0';
        else value = work + std::strlen(work);
        const char* name = work + 1;

        OptionEntry* entry = nullptr;
        for (OptionEntry* e = table; e && !EndOfTable(*e); ++e)
            if (NameMatches(e->name, name)) {
                entry = e;
                break;
            }
        if (!entry) return Fail(errorHandler, 1, work);  // "-" and the name as typed

        ExpandQuoteEscapes(value);
        if (!Accepts(*entry, value)) return Fail(errorHandler, 3, work);
        entry->seen = 1;
        if (name[0] == '?') help = true;
    }

    for (OptionEntry* e = table; e && !EndOfTable(*e); ++e) {
        if (e->seen || e->key[0] == '\0') continue;
        char key[33];
        CopyText(key, sizeof key, FieldText(e->key, sizeof e->key));
        char value[kWork];
        gReader(section ? section : "", key, "", value, int16_t(sizeof value), iniName);
        value[sizeof value - 1] = '\0';
        if (value[0] == '\0') continue;
        ExpandEnvVars(value, sizeof value);
        if (!Accepts(*e, value)) return Fail(errorHandler, 3, key);
        e->seen = 1;
    }

    if (help) return 1;
    for (OptionEntry* e = table; e && !EndOfTable(*e); ++e)
        if (e->required && !e->seen) {
            char name[33];
            CopyText(name, sizeof name, FieldText(e->name, sizeof e->name));
            return Fail(errorHandler, 2, name);
        }
    return 1;
}
