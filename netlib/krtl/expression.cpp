// The control panel's item expression: names of the eight assignment tests
// joined by '+' (and) and '|' (or), with parentheses, over three values.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "netlib/krtl/krtl.h"

namespace {

enum class Value { False, True, Neutral };

constexpr int16_t kUnknownName = 10;
constexpr int16_t kBadCharacter = 20;
constexpr int16_t kEmpty = 30;
constexpr int16_t kOpenWithoutClose = 40;
constexpr int16_t kBadValue = 50;
constexpr int16_t kCloseWithoutOpen = 60;
constexpr int16_t kNameMissing = 70;
constexpr int kMaxDepth = 64;

struct Parser {
    const char* p;
    const int16_t* values;  // in the order of the names below
    int16_t error = 0;
    int depth = 0;

    static constexpr const char* kNames[8] = {"network", "stations", "hardware", "groups",
                                              "users",   "file",     "dir",      "context"};

    void Blanks() {
        while (*p == ' ' || *p == '\t') ++p;
    }
    bool Fail(int16_t code) {
        if (!error) error = code;
        return false;
    }
    bool Factor(Value& out) {
        Blanks();
        if (*p == '(') {
            ++p;
            if (++depth > kMaxDepth) return Fail(kOpenWithoutClose);
            if (!Expression(out)) return false;
            Blanks();
            if (*p != ')') return Fail(kOpenWithoutClose);
            ++p;
            --depth;
            return true;
        }
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            const char* start = p;
            while (std::isalpha(static_cast<unsigned char>(*p))) ++p;
            const size_t n = size_t(p - start);
            for (int i = 0; i < 8; ++i)
                if (std::strlen(kNames[i]) == n && ::strncasecmp(start, kNames[i], n) == 0) {
                    const int16_t v = values[i];
                    if (v != 0 && v != 1 && v != -1) return Fail(kBadValue);
                    out = v == -1 ? Value::Neutral : v ? Value::True : Value::False;
                    return true;
                }
            return Fail(kUnknownName);
        }
        if (*p == '\0' || *p == '+' || *p == '|' || *p == ')') return Fail(kNameMissing);
        return Fail(kBadCharacter);
    }
    bool Term(Value& out) {
        if (!Factor(out)) return false;
        for (;;) {
            Blanks();
            if (*p != '+') return true;
            ++p;
            Value next;
            if (!Factor(next)) return false;
            // A neutral value leaves the other; false wins.
            if (out == Value::Neutral) out = next;
            else if (next == Value::False) out = Value::False;
        }
    }
    bool Expression(Value& out) {
        if (!Term(out)) return false;
        for (;;) {
            Blanks();
            if (*p != '|') return true;
            ++p;
            Value next;
            if (!Term(next)) return false;
            // A neutral value leaves the other; true wins.
            if (out == Value::Neutral) out = next;
            else if (next == Value::True) out = Value::True;
        }
    }
};

}  // namespace

int16_t EvalItemExpression(const char* expression, int16_t network, int16_t stations, int16_t hardware,
                           int16_t groups, int16_t users, int16_t file, int16_t dir, int16_t context) {
    const int16_t values[8] = {network, stations, hardware, groups, users, file, dir, context};
    const char* text = expression ? expression : "";
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return kEmpty;
    Parser parser{text, values};
    Value result;
    if (!parser.Expression(result)) return parser.error;
    parser.Blanks();
    if (*parser.p == ')') return kCloseWithoutOpen;
    if (*parser.p != '\0') return kBadCharacter;
    return result == Value::False ? 0 : 1;
}
