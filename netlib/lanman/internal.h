#pragma once
// Shared by the LAN Manager back-end's sources: the enumeration buffer, the
// server names handed to the client and the workstation's record.
#include <cstddef>
#include <cstdint>

#include "netlib/env.h"
#include "platform/net/lanman.h"

namespace lanman {

constexpr uint16_t kEnumBufferSize = 16384;
constexpr size_t kServerNameSize = 132;  // "\\" and up to 129 characters

// One enumeration: a buffer of kEnumBufferSize bytes from the heap for the
// client's entries, freed with the object.
class Enumeration {
public:
    explicit Enumeration(size_t entrySize) : entrySize_(entrySize) {}
    ~Enumeration() { LanManBufferFree(buffer_); }
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;

    // Allocates the buffer and makes the call (buffer, size, read out, total
    // out); false when the allocation failed or the call answered other than 0.
    template <class Call>
    bool Run(Call call) {
        buffer_ = static_cast<char*>(LanManBufferAlloc(kEnumBufferSize));
        if (!buffer_) return false;
        uint16_t read = 0, total = 0;
        if (call(buffer_, kEnumBufferSize, &read, &total) != 0) return false;
        size_t fit = kEnumBufferSize / entrySize_;
        count_ = read < fit ? read : uint16_t(fit);
        return true;
    }
    uint16_t Count() const { return count_; }
    const char* Entry(uint16_t i) const { return buffer_ + size_t(i) * entrySize_; }
    // The text of the first width bytes of entry i, NUL-ended, into out (32 bytes).
    const char* Name(uint16_t i, size_t width, char (&out)[32]) const {
        CopyText(out, sizeof out, FieldText(Entry(i), width < sizeof out ? width : sizeof out - 1));
        return out;
    }

private:
    size_t entrySize_;
    char* buffer_ = nullptr;
    uint16_t count_ = 0;
};

// The server name as the client takes it: "\\" in front of a name that does
// not begin with '\'. false for none, or one too long for the buffer.
bool ClientServerName(const char* server, char (&out)[kServerNameSize]);

// The workstation's record; false when the client call fails. Its texts are
// never null (empty instead).
struct Workstation {
    const char* computerName;
    const char* userName;
    const char* logonServer;
};
bool ReadWorkstation(Workstation& out, char (&buffer)[1024]);

}  // namespace lanman
