// Streamable classes: the registry of builders by class name, and the byte
// streams objects are written to and read from.
#include "platform/tv/stream.h"

#include <cstring>
#include <map>
#include <string>

namespace {

std::map<std::string, BUILDER>& Registry() {
    static std::map<std::string, BUILDER> types;
    return types;
}

}  // namespace

TStreamableClass::TStreamableClass(const char* name, BUILDER builder) : name_(name) {
    Registry()[name] = builder;
}

TStreamableClass::~TStreamableClass() { Registry().erase(name_); }

BUILDER TStreamableClass::lookup(const char* name) {
    auto it = Registry().find(name ? name : "");
    return it == Registry().end() ? nullptr : it->second;
}

void opstream::writeByte(uint8_t v) { bytes_ += char(v); }

void opstream::writeWord(uint16_t v) {
    writeByte(uint8_t(v));
    writeByte(uint8_t(v >> 8));
}

void opstream::writeLong(uint32_t v) {
    writeWord(uint16_t(v));
    writeWord(uint16_t(v >> 16));
}

void opstream::writeString(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    if (n > 0xFFFF) n = 0xFFFF;
    writeWord(uint16_t(n));
    writeBytes(text, n);
}

void opstream::writeBytes(const void* data, size_t n) {
    if (n) bytes_.append(static_cast<const char*>(data), n);
}

opstream& opstream::operator<<(const TStreamable* object) {
    writeString(object ? object->streamableName() : "");
    if (object) object->write(*this);
    return *this;
}

uint8_t ipstream::readByte() {
    if (at_ >= bytes_.size()) {
        failed_ = true;
        return 0;
    }
    return uint8_t(bytes_[at_++]);
}

uint16_t ipstream::readWord() {
    uint16_t lo = readByte();
    return uint16_t(lo | readByte() << 8);
}

uint32_t ipstream::readLong() {
    uint32_t lo = readWord();
    return lo | uint32_t(readWord()) << 16;
}

void ipstream::readBytes(void* data, size_t n) {
    auto* out = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) out[i] = readByte();
}

char* ipstream::readString(size_t maxLen) {
    size_t n = readWord();
    char* text = new char[(n < maxLen ? n : maxLen) + 1];
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = readByte();
        if (kept < maxLen) text[kept++] = char(c);
    }
    text[kept] = '\0';
    return text;
}

ipstream& ipstream::operator>>(TStreamable*& object) {
    object = nullptr;
    char* name = readString(255);
    if (name[0]) {
        BUILDER build = TStreamableClass::lookup(name);
        if (build) {
            object = build();
            object->read(*this);
        } else {
            failed_ = true;
        }
    }
    delete[] name;
    return *this;
}
