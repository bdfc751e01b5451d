// Dataset descriptors: the file's header and entries, and the dataset check.
#include <cstring>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/trevalin.h"
#include "platform/dos/dos.h"

namespace trevalin {
namespace {

bool ReadAll(int fd, void* buffer, size_t n) {
    return dos::Read(fd, buffer, unsigned(n)) == int(n);
}

bool WriteAll(int fd, const void* buffer, size_t n) {
    return dos::Write(fd, buffer, unsigned(n)) == int(n);
}

struct TextSearch {
    char* text;
    size_t size;
    int16_t found;
};

int16_t TakeText(const uint8_t* entry, uintptr_t user) {
    auto* s = reinterpret_cast<TextSearch*>(user);
    int16_t type;
    uint16_t length;
    std::memcpy(&type, entry, 2);
    std::memcpy(&length, entry + 2, 2);
    if (type == 1 || type == 2) {
        if (s->text && s->size) {
            const size_t n = strnlen(reinterpret_cast<const char*>(entry + 4), length);
            const size_t copy = n < s->size - 1 ? n : s->size - 1;
            std::memcpy(s->text, entry + 4, copy);
            s->text[copy] = '\0';
        }
        s->found = 1;
    }
    return 1;
}

}  // namespace

int16_t CreateDatasetDescriptor(const char* path) {
    if (!path) return -1;
    const int probe = dos::OpenRead(path);
    if (probe >= 0) {
        dos::Close(probe);
        return -1;
    }
    const int fd = dos::CreateNew(path);
    if (fd < 0) return -1;
    uint8_t header[kDescriptorHeaderSize] = {0x03, 'V', 'L', 0x01, 0, 0, 10, 0, 0, 0};
    const bool ok = WriteAll(fd, header, sizeof header);
    dos::Close(fd);
    return ok ? 0 : -1;
}

int OpenDatasetDescriptor(const char* path) {
    if (!path) return -1;
    const int fd = dos::OpenReadWrite(path, true);  // exclusive sharing
    if (fd < 0) return -1;
    uint8_t header[kDescriptorHeaderSize];
    uint32_t first = 0;
    if (!ReadAll(fd, header, sizeof header) || std::memcmp(header, kDescriptorSignature, 4) != 0) {
        CloseDatasetDescriptor(fd);
        return -1;
    }
    std::memcpy(&first, header + 6, 4);
    if (dos::Seek(fd, long(first)) < 0) {
        CloseDatasetDescriptor(fd);
        return -1;
    }
    return fd;
}

int16_t CloseDatasetDescriptor(int handle) {
    if (handle < 0) return 0;
    dos::Close(handle);
    return 0;
}

HGLOBAL ReadDescriptorEntry(int handle) {
    uint8_t head[4];
    if (handle < 0 || !ReadAll(handle, head, sizeof head)) return 0;
    uint16_t length;
    std::memcpy(&length, head + 2, 2);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(4) + length);
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(p, head, 4);
    // A short entry keeps the zeros it was given.
    if (length) ReadAll(handle, p + 4, length);
    GlobalUnlock(block);
    return block;
}

int16_t WriteDescriptorEntry(int handle, int16_t type, uint16_t length, const void* data) {
    uint8_t head[4];
    std::memcpy(head, &type, 2);
    std::memcpy(head + 2, &length, 2);
    if (handle < 0) return 0;
    WriteAll(handle, head, 4);
    if (length && data) WriteAll(handle, data, length);
    return 0;
}

int16_t ForEachDescriptorEntry(int handle, DescriptorCallback callback, uintptr_t user) {
    int16_t last = 0;
    while (HGLOBAL block = ReadDescriptorEntry(handle)) {
        auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        int16_t type;
        std::memcpy(&type, p, 2);
        last = callback ? callback(p, user) : 0;
        GlobalUnlock(block);
        GlobalFree(block);
        if (last == 0 || type == 0) break;
    }
    return last;
}

int16_t IsValidDataset(const char* path, char* text, size_t size) {
    TextSearch search{text, size, 0};
    if (!CheckDatasetPath(path)) return 0;
    const int fd = OpenDatasetDescriptor(path);
    if (fd < 0) return 0;
    ForEachDescriptorEntry(fd, TakeText, reinterpret_cast<uintptr_t>(&search));
    CloseDatasetDescriptor(fd);
    return search.found;
}

int16_t IsValidDatasetPath(const char* path, char*) { return IsValidDataset(path, nullptr, 0); }

}  // namespace trevalin
