// Create specifications and key encoding.
#include "platform/recmgr/filespec.h"

#include <cstring>

#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace recmgr {

int16_t ParseFileSpec(const uint8_t* spec, size_t length, FileSpec& out) {
    out = FileSpec{};
    if (!spec || length < sizeof(FileSpecBlock)) return kDataBufferTooShort;
    FileSpecBlock file;
    std::memcpy(&file, spec, sizeof file);
    if (file.recordLength == 0) return kInvalidRecordLength;
    if (file.pageSize < 512 || file.pageSize > 4096 || file.pageSize % 512 != 0) return kPageSizeError;
    if (file.keyCount > kMaxKeys) return kNumberOfKeys;
    out.recordLength = file.recordLength;
    out.pageSize = file.pageSize;
    out.fileFlags = file.fileFlags;

    size_t at = sizeof file;
    size_t segments = 0;
    for (unsigned k = 0; k < file.keyCount; ++k) {
        Key key;
        while (true) {
            if (at + sizeof(SegmentBlock) > length || ++segments > kMaxSegments) return kNumberOfKeys;
            SegmentBlock b;
            std::memcpy(&b, spec + at, sizeof b);
            at += sizeof b;
            if (b.flags & ~kKnownSegmentFlags) return kInvalidKeyType;
            Segment s;
            s.flags = b.flags;
            s.type = (b.flags & kExtendedType) ? b.type : uint8_t(kTypeString);
            if (b.position == 0 || b.length == 0 || uint32_t(b.position) - 1 + b.length > file.recordLength)
                return kInvalidKeyPosition;
            s.offset = uint16_t(b.position - 1);
            s.length = b.length;
            switch (s.type) {
            case kTypeString:
            case kTypeZString:
            case kTypeUnsigned:
                break;
            case kTypeInteger:
                if (s.length != 1 && s.length != 2 && s.length != 4 && s.length != 8) return kInvalidKeyLength;
                break;
            case kTypeAutoIncrement:
                if (s.length != 2 && s.length != 4 && s.length != 8) return kInvalidKeyLength;
                break;
            default:
                return kInvalidKeyType;
            }
            if (uint32_t(key.length) + s.length > kMaxKeyLength) return kInvalidKeyLength;
            key.length = uint16_t(key.length + s.length);
            key.duplicates = key.duplicates || (s.flags & kDuplicates);
            key.modifiable = key.modifiable || (s.flags & kModifiable);
            key.segments.push_back(s);
            if (!(b.flags & kSegmented)) break;
        }
        for (const Segment& s : key.segments) {
            if (s.type != kTypeAutoIncrement) continue;
            // An autoincrement value is a whole key of its own, unique and ascending.
            if (key.segments.size() != 1 || key.duplicates || (s.flags & kDescending)) return kInvalidKeyType;
            key.autoIncrement = true;
        }
        out.keys.push_back(std::move(key));
    }
    return kOk;
}

std::vector<uint8_t> SerializeFileSpec(const FileSpec& spec) {
    std::vector<uint8_t> out(sizeof(FileSpecBlock));
    FileSpecBlock file{};
    file.recordLength = spec.recordLength;
    file.pageSize = spec.pageSize;
    file.keyCount = uint16_t(spec.keys.size());
    file.fileFlags = spec.fileFlags;
    std::memcpy(out.data(), &file, sizeof file);
    for (const Key& key : spec.keys) {
        for (size_t i = 0; i < key.segments.size(); ++i) {
            const Segment& s = key.segments[i];
            SegmentBlock b{};
            b.position = uint16_t(s.offset + 1);
            b.length = s.length;
            b.flags = s.flags;
            if (i + 1 < key.segments.size()) b.flags |= kSegmented;
            else b.flags &= uint16_t(~kSegmented);
            b.type = (s.flags & kExtendedType) ? s.type : 0;
            size_t at = out.size();
            out.resize(at + sizeof b);
            std::memcpy(out.data() + at, &b, sizeof b);
        }
    }
    return out;
}

void ExtractKey(const Key& key, const uint8_t* record, uint8_t* out) {
    for (const Segment& s : key.segments) {
        std::memcpy(out, record + s.offset, s.length);
        out += s.length;
    }
}

void EncodeKey(const Key& key, const uint8_t* in, uint8_t* out) {
    for (const Segment& s : key.segments) {
        const size_t n = s.length;
        switch (s.type) {
        case kTypeZString: {
            size_t i = 0;
            for (; i < n && in[i] != 0; ++i) out[i] = in[i];
            for (; i < n; ++i) out[i] = 0;
            break;
        }
        case kTypeUnsigned:
            for (size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
            break;
        case kTypeInteger:
        case kTypeAutoIncrement:
            for (size_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
            out[0] ^= 0x80;
            break;
        default:
            std::memcpy(out, in, n);
            break;
        }
        if (s.flags & kDescending)
            for (size_t i = 0; i < n; ++i) out[i] = uint8_t(~out[i]);
        in += n;
        out += n;
    }
}

int64_t ReadSigned(const uint8_t* p, size_t length) {
    uint64_t v = 0;
    for (size_t i = 0; i < length; ++i) v |= uint64_t(p[i]) << (8 * i);
    if (length < 8 && (v & (uint64_t(1) << (8 * length - 1)))) v |= ~uint64_t(0) << (8 * length);
    return int64_t(v);
}

void WriteSigned(uint8_t* p, size_t length, int64_t value) {
    uint64_t v = uint64_t(value);
    for (size_t i = 0; i < length; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace recmgr
