#pragma once
// The reading helpers of every part of the LAN description: typed reads of
// JSON values, the check of an object's keys, and the fault that names the
// place and what is wrong there, one line for the person who wrote the file.
#include <crypt.h>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace lan::descread {

using nlohmann::json;

// A fault found while reading: the place and what is wrong.
struct Fault {
    std::string text;
};

[[noreturn]] inline void Refuse(const std::string& where, const std::string& what) {
    throw Fault{where.empty() ? what : where + ": " + what};
}

inline const char* TypeName(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a text";
    case json::value_t::boolean: return "true or false";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
    }
}

// The keys an object may have; any other is a fault (a misspelt key would
// otherwise be ignored without a word).
inline void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (known) continue;
        std::string list;
        for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
        Refuse(where, "unknown key \"" + it.key() + "\" (known: " + list + ")");
    }
}

inline const json& Object(const json& v, const std::string& where) {
    if (!v.is_object()) Refuse(where, std::string("an object is needed, not ") + TypeName(v));
    return v;
}

inline const json& List(const json& v, const std::string& where) {
    if (!v.is_array()) Refuse(where, std::string("a list is needed, not ") + TypeName(v));
    return v;
}

inline const json& Need(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) Refuse(where, "\"" + std::string(key) + "\" is missing");
    return *it;
}

inline std::string Text(const json& v, const std::string& where) {
    if (!v.is_string()) Refuse(where, std::string("a text is needed, not ") + TypeName(v));
    return v.get<std::string>();
}

inline long Number(const json& v, const std::string& where, long lo, long hi) {
    if (!v.is_number_integer()) Refuse(where, std::string("a whole number is needed, not ") + TypeName(v));
    bool unsignedBig = v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi);
    long long n = unsignedBig ? 0 : v.get<long long>();
    if (unsignedBig || n < lo || n > hi)
        Refuse(where, v.dump() + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return long(n);
}

inline bool Flag(const json& obj, const char* key, bool def, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return def;
    if (!it->is_boolean()) Refuse(where + ": " + key, std::string("true or false is needed, not ") + TypeName(*it));
    return it->get<bool>();
}

// A password hash: what crypt(3) gives back for it must be a hash of the same
// method, salt and length (a password in clear is no hash).
inline void CheckHash(const std::string& hash, const std::string& where) {
    auto data = std::make_unique<crypt_data>();
    const char* out = ::crypt_rn("", hash.c_str(), data.get(), sizeof *data);
    auto salt = hash.rfind('$');
    bool good = out && out[0] != '*' && std::strlen(out) == hash.size() &&
                (hash[0] != '$' || (salt != std::string::npos && std::strncmp(out, hash.c_str(), salt + 1) == 0));
    if (!good) Refuse(where, "it is not a crypt(3) password hash (make one with: openssl passwd -6 PASSWORD)");
}

}  // namespace lan::descread
