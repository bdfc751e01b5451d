#pragma once
// The StreetTalk encodings of the client, big-endian as they travel: counted
// strings (a length, the bytes, a zero byte after an odd length), raw blocks,
// word lists, name lists and text blocks; and the decoders of the values and
// login lists of replies. Nothing is read beyond the bytes received.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "netlib/vines/client.h"

// A request being built: the 12-byte header (filled by VinesTransact), then the body.
class VinesWriter {
public:
    VinesWriter() : bytes_(12, 0) {}
    ~VinesWriter();
    VinesWriter(const VinesWriter&) = delete;
    VinesWriter& operator=(const VinesWriter&) = delete;

    void Word(uint16_t v);
    void Long(uint32_t v);
    void Raw(const void* data, size_t n);
    // A text cut to limit characters.
    void Counted(const char* text, size_t limit);
    // Seven words: a word, a count (at most five are taken), the words; nullptr: zeros.
    void WordList(const uint16_t* selection);
    void NameList(const char* const* names, uint16_t count, size_t limit);
    void TextBlock(const char* text, size_t n);
    // The request in a buffer of std::malloc for VinesTransact (nullptr when
    // none can be had); the writer's own bytes are cleared.
    uint8_t* Take(uint16_t* length);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A reply's data (from byte 4), read strictly within the bytes received.
class VinesReader {
public:
    VinesReader(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    bool Bad() const { return bad_; }
    void Fail() { bad_ = true; }
    uint16_t Word();
    uint32_t Long();  // in the host's order
    void Raw(void* out, size_t n);
    // At most limit characters into out (limit + 1 bytes) and a NUL; the whole
    // encoded length is skipped.
    void Counted(char* out, size_t limit);

private:
    bool Need(size_t n);
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool bad_ = false;
};

// A value after its 16-bit type: 0, kVinesBadReply (bytes missing, a count
// over its limit: the record's count is then 0), or kVinesNoMemory (a type-8
// value's data could not be kept; the decode status says so too).
uint16_t VinesDecodeValue(VinesReader& in, VinesValue* value);
// A login list; with flags the entries end in a word, else it is set to 1.
uint16_t VinesDecodeLogins(VinesReader& in, VinesLoginList* list, bool flags);
