// The client's StreetTalk encodings and the decoders of values and login lists.
#include "netlib/vines/client/wire.h"

#include <cstdlib>
#include <cstring>

#include "netlib/vines/client/transport.h"

namespace {

constexpr size_t kName = 63, kShort = 15, kLong = 127;

// A list count within its limit, else the record is left empty and the reply is bad.
bool Within(VinesReader& in, uint16_t count, uint16_t limit) {
    if (count <= limit) return true;
    in.Fail();
    return false;
}

}  // namespace

// ---- Writing ------------------------------------------------------------------------------------

VinesWriter::~VinesWriter() {
    if (!bytes_.empty()) std::memset(bytes_.data(), 0, bytes_.size());
}

void VinesWriter::Word(uint16_t v) {
    bytes_.push_back(uint8_t(v >> 8));
    bytes_.push_back(uint8_t(v));
}

void VinesWriter::Long(uint32_t v) {
    Word(uint16_t(v >> 16));
    Word(uint16_t(v));
}

void VinesWriter::Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
}

void VinesWriter::Counted(const char* text, size_t limit) {
    size_t n = text ? ::strnlen(text, limit) : 0;
    Word(uint16_t(n));
    Raw(text, n);
    if (n & 1u) bytes_.push_back(0);
}

void VinesWriter::WordList(const uint16_t* selection) {
    static const uint16_t kNone[7] = {};
    const uint16_t* s = selection ? selection : kNone;
    uint16_t count = s[1] > 5 ? 5 : s[1];
    Word(s[0]);
    Word(count);
    for (uint16_t i = 0; i < count; ++i) Word(s[2 + i]);
}

void VinesWriter::NameList(const char* const* names, uint16_t count, size_t limit) {
    Word(count);
    for (uint16_t i = 0; i < count; ++i) Counted(names[i], limit);
}

void VinesWriter::TextBlock(const char* text, size_t n) {
    Word(uint16_t(n));
    Raw(text, n);
}

uint8_t* VinesWriter::Take(uint16_t* length) {
    auto* out = static_cast<uint8_t*>(std::malloc(bytes_.size()));
    if (out) std::memcpy(out, bytes_.data(), bytes_.size());
    if (length) *length = uint16_t(bytes_.size());
    std::memset(bytes_.data(), 0, bytes_.size());
    return out;
}

// ---- Reading -----------------------------------------------------------------------------------------

bool VinesReader::Need(size_t n) {
    if (bad_ || n > n_ - at_) {
        bad_ = true;
        return false;
    }
    return true;
}

uint16_t VinesReader::Word() {
    if (!Need(2)) return 0;
    uint16_t v = uint16_t(p_[at_] << 8 | p_[at_ + 1]);
    at_ += 2;
    return v;
}

uint32_t VinesReader::Long() {
    uint32_t hi = Word();
    return hi << 16 | Word();
}

void VinesReader::Raw(void* out, size_t n) {
    if (!Need(n)) {
        std::memset(out, 0, n);
        return;
    }
    std::memcpy(out, p_ + at_, n);
    at_ += n;
}

void VinesReader::Counted(char* out, size_t limit) {
    out[0] = '\0';
    uint16_t length = Word();
    size_t whole = length + (length & 1u);
    if (!Need(whole)) return;
    size_t keep = length < limit ? length : limit;
    std::memcpy(out, p_ + at_, keep);
    out[keep] = '\0';
    at_ += whole;
}

uint16_t VinesDecodeValue(VinesReader& in, VinesValue* value) {
    VinesValue v{};
    v.type = in.Word();
    switch (v.type) {
    case 1:
        v.t1.word0 = in.Word();
        in.Counted(v.t1.name, kName);
        v.t1.word1 = in.Word();
        in.Raw(v.t1.blocks, sizeof v.t1.blocks);
        in.Raw(v.t1.bytes0, 2);
        in.Raw(v.t1.bytes1, 2);
        v.t1.value0 = in.Long();
        v.t1.word2 = in.Word();
        in.Raw(v.t1.six0, 6);
        in.Raw(v.t1.bytes2, 2);
        v.t1.word3 = in.Word();
        v.t1.value1 = in.Long();
        v.t1.word4 = in.Word();
        in.Raw(v.t1.six1, 6);
        break;
    case 2:
        v.t2.word0 = in.Word();
        in.Counted(v.t2.name, kName);
        v.t2.word1 = in.Word();
        in.Raw(v.t2.block, sizeof v.t2.block);
        in.Counted(v.t2.text, kShort);
        break;
    case 3:
    case 4:
        v.t3.word = in.Word();
        in.Counted(v.t3.name, kName);
        break;
    case 5:
    case 6: {
        uint16_t count = in.Word();
        if (!Within(in, count, v.type == 5 ? 15 : 10)) break;
        for (uint16_t i = 0; i < count && !in.Bad(); ++i) in.Counted(v.list.names[i], kName);
        if (!in.Bad()) v.list.count = count;
        break;
    }
    case 8: {
        uint16_t length = in.Word();
        auto* data = static_cast<uint8_t*>(std::malloc(length ? length : 1));
        if (!data) {
            VinesDecodeStatus() = kVinesNoMemory;
            break;
        }
        in.Raw(data, length);
        if (in.Bad()) {
            std::free(data);
            break;
        }
        v.t8.length = length;
        v.t8.data = data;
        break;
    }
    case 9: {
        in.Counted(v.t9.name, kName);
        uint16_t count = in.Word();
        if (!Within(in, count, 3)) break;
        for (uint16_t i = 0; i < count && !in.Bad(); ++i) in.Counted(v.t9.texts[i], kShort);
        if (!in.Bad()) v.t9.count = count;
        break;
    }
    case 10: {
        uint16_t count = in.Word();
        if (!Within(in, count, 3)) break;
        for (uint16_t i = 0; i < count && !in.Bad(); ++i) in.Counted(v.t10.texts[i], kShort);
        in.Raw(v.t10.block, sizeof v.t10.block);
        in.Counted(v.t10.text63, kName);
        in.Counted(v.t10.text127, kLong);
        for (uint32_t& x : v.t10.values) x = in.Long();
        if (!in.Bad()) v.t10.count = count;
        break;
    }
    default:  // 7 and above 10 carry nothing that is decoded
        break;
    }
    uint16_t rc = VinesDecodeStatus() ? VinesDecodeStatus() : in.Bad() ? kVinesBadReply : 0;
    if (rc) {
        uint16_t type = v.type;
        v = VinesValue{};
        v.type = type;  // and every count 0
    }
    if (value) *value = v;
    else if (v.type == 8) std::free(v.t8.data);
    return rc;
}

uint16_t VinesDecodeLogins(VinesReader& in, VinesLoginList* list, bool flags) {
    VinesLoginList out{};
    uint16_t count = in.Word();
    if (Within(in, count, 11)) {
        for (uint16_t i = 0; i < count && !in.Bad(); ++i) {
            VinesLogin& e = out.entries[i];
            e.word = in.Word();
            in.Raw(e.address, sizeof e.address);
            e.value = in.Long();
            e.flags = flags ? in.Word() : 1;
        }
        if (!in.Bad()) out.count = count;
    }
    if (in.Bad()) out = VinesLoginList{};
    if (list) *list = out;
    return in.Bad() ? kVinesBadReply : 0;
}
