// The option parser of drive mappings: "NAME[=value],...".
#include <cstring>

#include "netlib/env.h"
#include "netlib/redirector/redirector.h"

namespace {

OptionListEntry* Lookup(OptionListEntry* table, const char* name) {
    for (OptionListEntry* e = table; e && e->name[0]; ++e)
        if (EqualNoCase(e->name, name)) return e;
    return nullptr;
}

}  // namespace

void ParseOptionList(const char* text, OptionListEntry* table) {
    if (!text) return;
    enum { Name, Value, Skip } state = Name;
    constexpr size_t kNameMax = 32;
    char name[kNameMax + 1] = {};
    size_t nameLen = 0;
    OptionListEntry* current = nullptr;
    size_t valueLen = 0;

    for (const char* p = text;; ++p) {
        char c = *p;
        bool end = c == '\0';
        switch (state) {
        case Name:
            if (c == ' ') break;
            if (c == '=') {
                current = Lookup(table, name);
                if (current) current->seen = 1;
                if (current && current->value) {
                    current->value[0] = '\0';
                    valueLen = 0;
                    state = Value;
                } else {
                    state = Skip;
                }
                nameLen = 0;
                name[0] = '\0';
            } else if (c == ',' || end) {
                if (OptionListEntry* e = Lookup(table, name)) e->seen = 1;
                nameLen = 0;
                name[0] = '\0';
            } else if (nameLen < kNameMax) {
                name[nameLen++] = c;
                name[nameLen] = '\0';
            }
            break;
        case Value:
            if (c == ',' || end) {
                current->value[valueLen] = '\0';
                state = Name;
            } else if (current->maxLength > 0 && valueLen < size_t(current->maxLength)) {
                current->value[valueLen++] = c;
                current->value[valueLen] = '\0';
            }
            break;
        case Skip:
            if (c == ',') state = Name;
            break;
        }
        if (end) return;
    }
}
