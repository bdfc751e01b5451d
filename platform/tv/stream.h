#pragma once
// Streamable classes: an object written to a stream with its class name, and
// read back by the builder registered under that name.
//
//   TStreamableClass RPicInputLine("TPicInputLine", &TPicInputLine::build);
//   opstream out; out << view;                 // the name, then the object's write()
//   ipstream in(out.bytes()); TStreamable* p; in >> p;   // built by name, then read()
//
// Numbers are little-endian; a text is a 16-bit length and its bytes.
#include <cstdint>
#include <string>

class opstream;
class ipstream;

// Passed to the constructor that a builder uses: the object's fields are
// filled by read().
enum StreamableInit { streamableInit };

class TStreamable {
    friend class opstream;
    friend class ipstream;

public:
    virtual ~TStreamable() = default;
    virtual const char* streamableName() const = 0;

protected:
    virtual void write(opstream& os) const = 0;
    virtual void* read(ipstream& is) = 0;
};

using BUILDER = TStreamable* (*)();

// Registers a class by name for as long as the object lives (a static object
// per class).
class TStreamableClass {
public:
    TStreamableClass(const char* name, BUILDER builder);
    ~TStreamableClass();
    TStreamableClass(const TStreamableClass&) = delete;
    TStreamableClass& operator=(const TStreamableClass&) = delete;
    // The builder registered under the name, or nullptr.
    static BUILDER lookup(const char* name);

private:
    const char* name_;
};

class opstream {
public:
    void writeByte(uint8_t v);
    void writeWord(uint16_t v);
    void writeLong(uint32_t v);
    void writeString(const char* text);  // nullptr is written as the empty text
    void writeBytes(const void* data, size_t n);
    // The class name (empty for nullptr), then the object's write().
    opstream& operator<<(const TStreamable* object);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class ipstream {
public:
    explicit ipstream(std::string bytes) : bytes_(std::move(bytes)) {}
    uint8_t readByte();
    uint16_t readWord();
    uint32_t readLong();
    // A new[] text (the caller deletes it), at most maxLen characters kept.
    char* readString(size_t maxLen = 0xFFFF);
    void readBytes(void* data, size_t n);
    // Builds the object of the name read and reads it; nullptr for the empty
    // name or an unknown class (then the stream is marked failed).
    ipstream& operator>>(TStreamable*& object);
    // A read ran past the end of the bytes, or a class was unknown.
    bool fail() const { return failed_; }

private:
    std::string bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};
