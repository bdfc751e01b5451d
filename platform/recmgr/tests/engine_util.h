#pragma once
// Helpers for the engine tests: create specifications and a small caller.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/recmgr/filespec.h"
#include "platform/recmgr/local.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace rt {

struct Seg {
    uint16_t position;  // from 1
    uint16_t length;
    uint16_t flags;
    uint8_t type;
};

// A create specification; each key is a list of segments (the segmented flag is added).
inline std::vector<uint8_t> Spec(uint16_t recordLength, const std::vector<std::vector<Seg>>& keys,
                                 uint16_t pageSize = 4096, uint16_t fileFlags = 0) {
    std::vector<uint8_t> out(16, 0);
    recmgr::FileSpecBlock f{};
    f.recordLength = recordLength;
    f.pageSize = pageSize;
    f.keyCount = uint16_t(keys.size());
    f.fileFlags = fileFlags;
    std::memcpy(out.data(), &f, sizeof f);
    for (const auto& key : keys)
        for (size_t i = 0; i < key.size(); ++i) {
            recmgr::SegmentBlock b{};
            b.position = key[i].position;
            b.length = key[i].length;
            b.flags = uint16_t(key[i].flags | (i + 1 < key.size() ? recmgr::kSegmented : 0));
            b.type = key[i].type;
            size_t at = out.size();
            out.resize(at + 16);
            std::memcpy(out.data() + at, &b, 16);
        }
    return out;
}

constexpr uint16_t X = recmgr::kExtendedType;

// One open file of a session.
struct Cursor {
    uint8_t pos[recmgr::kPositionBlockSize] = {};
};

// Calls like the record-manager call on an in-process session.
class Caller {
public:
    explicit Caller(recmgr::Engine& e) : s(e) {}
    recmgr::LocalSession s;
    uint8_t key[256] = {};
    std::vector<uint8_t> data = std::vector<uint8_t>(4096);
    uint16_t length = 0;

    int16_t Create(const std::string& path, std::vector<uint8_t> spec, int8_t keyNumber = 0) {
        uint16_t len = uint16_t(spec.size());
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        return s.Call(recmgr::kOpCreate, nullptr, spec.data(), &len, name.data(), keyNumber);
    }
    int16_t Open(Cursor& c, const std::string& path, int8_t mode = 0) {
        std::vector<char> name(path.begin(), path.end());
        name.push_back(0);
        uint16_t len = 0;
        return s.Call(recmgr::kOpOpen, c.pos, nullptr, &len, name.data(), mode);
    }
    int16_t Close(Cursor& c) {
        uint16_t len = 0;
        return s.Call(recmgr::kOpClose, c.pos, nullptr, &len, nullptr, 0);
    }
    int16_t Insert(Cursor& c, std::vector<uint8_t>& rec, int8_t keyNumber = 0) {
        uint16_t len = uint16_t(rec.size());
        return s.Call(recmgr::kOpInsert, c.pos, rec.data(), &len, key, keyNumber);
    }
    int16_t Update(Cursor& c, std::vector<uint8_t> rec) {
        uint16_t len = uint16_t(rec.size());
        return s.Call(recmgr::kOpUpdate, c.pos, rec.data(), &len, key, 0);
    }
    int16_t Delete(Cursor& c) {
        uint16_t len = 0;
        return s.Call(recmgr::kOpDelete, c.pos, nullptr, &len, nullptr, 0);
    }
    // A get: the key buffer holds keyValue (zero-padded) before the call; the record lands in data.
    int16_t Get(Cursor& c, int16_t op, int8_t keyNumber, const std::string& keyValue = "",
                uint16_t bufferSize = 4096) {
        std::memset(key, 0, sizeof key);
        std::memcpy(key, keyValue.data(), std::min(keyValue.size(), sizeof key));
        length = bufferSize;
        return s.Call(op, c.pos, data.data(), &length, key, keyNumber);
    }
    int16_t Raw(int16_t op, void* pos, void* buf, uint16_t* len, void* k, int8_t keyNumber) {
        return s.Call(op, pos, buf, len, k, keyNumber);
    }
};

}  // namespace rt
