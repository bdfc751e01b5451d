// The administration tool's catalogue and its record texts.
#include "tools/kuvdb/catalogue.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

namespace kuvdb {

using recmgr::FileSpecBlock;
using recmgr::kDescending;
using recmgr::kDuplicates;
using recmgr::kExtendedType;
using recmgr::kModifiable;
using recmgr::kSegmented;
using recmgr::kTypeAutoIncrement;
using recmgr::kTypeInteger;
using recmgr::kTypeString;
using recmgr::kTypeUnsigned;
using recmgr::kTypeZString;
using recmgr::ReadSigned;
using recmgr::SegmentBlock;
using recmgr::WriteSigned;

namespace {

std::map<int16_t, FileDef>& Registry() {
    static std::map<int16_t, FileDef> files;
    return files;
}

std::vector<FileDef>& Listed() {
    static std::vector<FileDef> list;
    return list;
}

bool ParseUnsigned(const std::string& text, unsigned long max, unsigned long& out) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::stoul(text);
    return out <= max;
}

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (true) {
        size_t next = text.find(sep, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return parts;
}

void AppendJsonString(std::string& out, const uint8_t* bytes, size_t length) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += char(c);
        } else {  // the byte as the character of the same number, in UTF-8
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// UTF-8 text back to bytes; false when a character is above U+00FF or the text is not UTF-8.
bool BytesOfText(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() && (uint8_t(text[i + 1]) & 0xC0) == 0x80) {
            out += char(((c & 0x03) << 6) | (uint8_t(text[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

size_t ElementWidth(const FieldDef& f) { return f.count ? f.length / f.count : f.length; }

}  // namespace

CatalogueEntry::CatalogueEntry(FileDef def) {
    Registry()[def.number] = def;
    Listed().clear();
}

const std::vector<FileDef>& Catalogue() {
    std::vector<FileDef>& list = Listed();
    if (list.size() != Registry().size()) {
        list.clear();
        for (auto& [n, def] : Registry()) list.push_back(def);
    }
    return list;
}

const FileDef* FindCatalogueFile(int16_t number) {
    auto it = Registry().find(number);
    return it == Registry().end() ? nullptr : &it->second;
}

std::vector<uint8_t> CreateSpecOf(uint16_t recordLength, uint16_t pageSize, uint16_t fileFlags,
                                  const std::vector<KeyDef>& keys) {
    std::vector<uint8_t> out(sizeof(FileSpecBlock), 0);
    FileSpecBlock f{};
    f.recordLength = recordLength;
    f.pageSize = pageSize;
    f.keyCount = uint16_t(keys.size());
    f.fileFlags = fileFlags;
    std::memcpy(out.data(), &f, sizeof f);
    for (const KeyDef& key : keys)
        for (size_t i = 0; i < key.size(); ++i) {
            SegmentBlock b{};
            b.position = key[i].position;
            b.length = key[i].length;
            b.flags = uint16_t((key[i].flags & ~kSegmented) | (i + 1 < key.size() ? kSegmented : 0));
            b.type = key[i].type;
            size_t at = out.size();
            out.resize(at + sizeof b);
            std::memcpy(out.data() + at, &b, sizeof b);
        }
    return out;
}

bool ParseKeyText(const std::string& text, KeyDef& out, std::string& error) {
    out.clear();
    for (const std::string& seg : Split(text, '+')) {
        std::vector<std::string> f = Split(seg, ':');
        unsigned long position = 0, length = 0;
        if (f.size() < 2 || f.size() > 4 || !ParseUnsigned(f[0], 65535, position) ||
            !ParseUnsigned(f[1], 65535, length)) {
            error = "key segment \"" + seg + "\" is not POSITION:LENGTH[:TYPE[:FLAGS]]";
            return false;
        }
        SegmentDef s{uint16_t(position), uint16_t(length), kExtendedType, kTypeString};
        if (f.size() >= 3 && !f[2].empty()) {
            static const std::pair<const char*, uint8_t> names[] = {
                {"string", kTypeString}, {"integer", kTypeInteger}, {"zstring", kTypeZString},
                {"unsigned", kTypeUnsigned}, {"autoinc", kTypeAutoIncrement}};
            bool known = false;
            for (auto& [name, type] : names)
                if (f[2] == name) {
                    s.type = type;
                    known = true;
                }
            unsigned long number = 0;
            if (!known && ParseUnsigned(f[2], 255, number)) {
                s.type = uint8_t(number);
                known = true;
            }
            if (!known) {
                error = "unknown key type \"" + f[2] + "\"";
                return false;
            }
        }
        if (f.size() == 4)
            for (char c : f[3]) {
                if (c == 'd') s.flags |= kDuplicates;
                else if (c == 'm') s.flags |= kModifiable;
                else if (c == 'r') s.flags |= kDescending;
                else {
                    error = std::string("unknown key flag '") + c + "' (d, m, r)";
                    return false;
                }
            }
        out.push_back(s);
    }
    return true;
}

bool CheckFields(const FileDef& def, std::string& error) {
    std::vector<std::pair<size_t, size_t>> spans;
    for (const FieldDef& f : def.fields) {
        std::string name = f.name ? f.name : "";
        if (name.empty() || f.length == 0 || f.count == 0 || f.length % f.count != 0 ||
            size_t(f.offset) + f.length > def.length) {
            error = "field \"" + name + "\" does not fit the record";
            return false;
        }
        size_t w = ElementWidth(f);
        if ((f.type == FieldType::kInt || f.type == FieldType::kUnsigned) && w != 1 && w != 2 && w != 4 && w != 8) {
            error = "field \"" + name + "\" has no integer width";
            return false;
        }
        spans.push_back({f.offset, size_t(f.offset) + f.length});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) {
            error = "fields overlap at offset " + std::to_string(spans[i].first);
            return false;
        }
    return true;
}

std::string RecordToJson(const FileDef& def, const uint8_t* record) {
    std::string out = "{";
    bool first = true;
    for (const FieldDef& f : def.fields) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, reinterpret_cast<const uint8_t*>(f.name), std::strlen(f.name));
        out += ':';
        const uint8_t* p = record + f.offset;
        switch (f.type) {
        case FieldType::kText:
            AppendJsonString(out, p, ::strnlen(reinterpret_cast<const char*>(p), f.length));
            break;
        case FieldType::kHex:
            out += '"' + ToHex(p, f.length) + '"';
            break;
        case FieldType::kInt:
        case FieldType::kUnsigned: {
            size_t w = ElementWidth(f);
            if (f.count > 1) out += '[';
            for (size_t i = 0; i < f.count; ++i) {
                if (i) out += ',';
                const uint8_t* e = p + i * w;
                if (f.type == FieldType::kInt) {
                    out += std::to_string(ReadSigned(e, w));
                } else {
                    uint64_t v = 0;
                    for (size_t b = 0; b < w; ++b) v |= uint64_t(e[b]) << (8 * b);
                    out += std::to_string(v);
                }
            }
            if (f.count > 1) out += ']';
            break;
        }
        }
    }
    return out + "}";
}

namespace {

bool StoreNumber(const FieldDef& f, const nlohmann::json& v, uint8_t* p, std::string& error) {
    const size_t w = ElementWidth(f);
    const std::string name = f.name;
    if (!v.is_number_integer()) {
        error = "field \"" + name + "\" needs a whole number";
        return false;
    }
    if (f.type == FieldType::kInt) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) {
            error = "field \"" + name + "\" is out of range";
            return false;
        }
        int64_t n = v.get<int64_t>();
        if (w < 8) {
            int64_t lo = -(int64_t(1) << (8 * w - 1)), hi = (int64_t(1) << (8 * w - 1)) - 1;
            if (n < lo || n > hi) {
                error = "field \"" + name + "\" is out of range";
                return false;
            }
        }
        WriteSigned(p, w, n);
    } else {
        if (!v.is_number_unsigned() && v.get<int64_t>() < 0) {
            error = "field \"" + name + "\" may not be negative";
            return false;
        }
        uint64_t n = v.get<uint64_t>();
        if (w < 8 && n >> (8 * w)) {
            error = "field \"" + name + "\" is out of range";
            return false;
        }
        for (size_t b = 0; b < w; ++b) p[b] = uint8_t(n >> (8 * b));
    }
    return true;
}

}  // namespace

bool RecordFromJson(const FileDef& def, const std::string& line, std::vector<uint8_t>& record, std::string& error) {
    record.assign(def.length, 0);
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldDef* f = nullptr;
        for (const FieldDef& c : def.fields)
            if (it.key() == c.name) f = &c;
        if (!f) {
            error = "unknown field \"" + it.key() + "\"";
            return false;
        }
        const std::string name = f->name;
        uint8_t* p = record.data() + f->offset;
        const nlohmann::json& v = it.value();
        switch (f->type) {
        case FieldType::kText: {
            std::string bytes;
            if (!v.is_string() || !BytesOfText(v.get<std::string>(), bytes)) {
                error = "field \"" + name + "\" needs a text of characters up to U+00FF";
                return false;
            }
            if (bytes.size() >= f->length || bytes.find('\0') != std::string::npos) {
                error = "field \"" + name + "\" holds at most " + std::to_string(f->length - 1) + " characters";
                return false;
            }
            std::memcpy(p, bytes.data(), bytes.size());
            break;
        }
        case FieldType::kHex: {
            std::vector<uint8_t> bytes;
            if (!v.is_string() || !FromHex(v.get<std::string>(), bytes) || bytes.size() != f->length) {
                error = "field \"" + name + "\" needs " + std::to_string(f->length * 2) + " hex digits";
                return false;
            }
            std::memcpy(p, bytes.data(), bytes.size());
            break;
        }
        case FieldType::kInt:
        case FieldType::kUnsigned:
            if (f->count > 1) {
                if (!v.is_array() || v.size() > f->count) {
                    error = "field \"" + name + "\" needs an array of at most " + std::to_string(f->count) + " numbers";
                    return false;
                }
                for (size_t i = 0; i < v.size(); ++i)
                    if (!StoreNumber(*f, v[i], p + i * ElementWidth(*f), error)) return false;
            } else if (!StoreNumber(*f, v, p, error)) {
                return false;
            }
            break;
        }
    }
    return true;
}

std::string ToHex(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 2) return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

}  // namespace kuvdb
