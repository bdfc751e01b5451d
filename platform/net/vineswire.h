#pragma once
// The services' side of the StreetTalk encodings: big-endian words and 32-bit
// values, counted strings (a length, the bytes, a zero byte after an odd
// length), raw blocks, word lists, name lists and text blocks. A request is
// read strictly: a field that runs past the datagram, or a text longer than
// its limit, marks it bad.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lan::vines {

class In {
public:
    In(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool Bad() const { return bad_; }
    bool AtEnd() const { return at_ == n_; }
    uint16_t Word() {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(p_[at_] << 8 | p_[at_ + 1]);
        at_ += 2;
        return v;
    }
    uint32_t Long() {
        uint32_t hi = Word();
        return hi << 16 | Word();
    }
    void Raw(uint8_t* out, size_t n) {
        if (!Need(n)) return;
        for (size_t i = 0; i < n; ++i) out[i] = p_[at_ + i];
        at_ += n;
    }
    std::string Counted(size_t limit) {
        uint16_t len = Word();
        if (len > limit) bad_ = true;
        if (!Need(len + (len & 1u))) return "";
        std::string s(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len + (len & 1u);
        return s;
    }
    std::string TextBlock() {
        uint16_t len = Word();
        if (!Need(len)) return "";
        std::string s(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return s;
    }

private:
    bool Need(size_t n) {
        if (bad_ || n > n_ - at_) {
            bad_ = true;
            return false;
        }
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool bad_ = false;
};

class Out {
public:
    std::vector<uint8_t> bytes;
    void Word(uint16_t v) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    void Long(uint32_t v) {
        Word(uint16_t(v >> 16));
        Word(uint16_t(v));
    }
    void Raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void Counted(const std::string& text, size_t limit) {
        size_t len = text.size() < limit ? text.size() : limit;
        Word(uint16_t(len));
        bytes.insert(bytes.end(), text.begin(), text.begin() + long(len));
        if (len & 1u) bytes.push_back(0);
    }
    void TextBlock(const std::string& text) {
        Word(uint16_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
};

}  // namespace lan::vines
