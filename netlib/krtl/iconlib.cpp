// Icon libraries: the file's checks, the folder table of ReadIconLibrary and
// the icons of LoadLibraryIcon.
#include "netlib/krtl/iconlib.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "netlib/krtl/krtl.h"

namespace krtl {
namespace {

constexpr char kMagic[4] = {'K', 'Q', 'I', 'L'};
constexpr size_t kNameSize = 32;
constexpr size_t kMaxFolders = 1024;
constexpr size_t kMaxIcons = 65535;
constexpr size_t kTableEntrySize = 36;
constexpr size_t kIconEntrySize = 40;

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutName(std::vector<uint8_t>& b, const std::string& name) {
    uint8_t field[kNameSize] = {};
    std::memcpy(field, name.data(), std::min(name.size(), kNameSize - 1));
    b.insert(b.end(), field, field + kNameSize);
}

// A NUL-terminated name of a 32-byte field, "" when it has no NUL or is empty.
std::string NameAt(const std::vector<uint8_t>& b, size_t at) {
    const void* nul = std::memchr(b.data() + at, 0, kNameSize);
    if (!nul) return "";
    return std::string(reinterpret_cast<const char*>(b.data() + at), static_cast<const uint8_t*>(nul) - (b.data() + at));
}

bool Size(int v) { return v == 16 || v == 32 || v == 48 || v == 64; }
size_t DataSize(int w, int h) { return size_t(w) * size_t(h) / 8 + size_t(w) * size_t(h) / 2; }

struct IconRef {
    std::string name;
    int width, height;
    size_t data;
};
struct FolderRef {
    std::string name;
    size_t first, count;
};

// Checks the whole file; the icons and folders as offsets into it.
bool Index(const std::vector<uint8_t>& b, std::vector<FolderRef>& folders, std::vector<IconRef>& icons) {
    folders.clear();
    icons.clear();
    const uint64_t size = b.size();
    if (size < kIconLibraryHeaderSize || size > kIconLibraryLargest || std::memcmp(b.data(), kMagic, 4) != 0 ||
        U16(b, 4) != 1)
        return false;
    const uint64_t folderCount = U16(b, 6), folderAt = U32(b, 8), iconCount = U32(b, 12), iconAt = U32(b, 16);
    if (folderCount > kMaxFolders || iconCount > kMaxIcons) return false;
    if (folderAt + folderCount * kIconLibraryFolderSize > size || iconAt + iconCount * kIconLibraryIconSize > size)
        return false;
    for (uint64_t i = 0; i < iconCount; ++i) {
        const size_t at = size_t(iconAt + i * kIconLibraryIconSize);
        IconRef icon{NameAt(b, at), U16(b, at + 32), U16(b, at + 34), U32(b, at + 36)};
        const uint64_t dataSize = U32(b, at + 40);
        if (icon.name.empty() || !Size(icon.width) || !Size(icon.height) ||
            dataSize != DataSize(icon.width, icon.height) || icon.data + dataSize > size)
            return false;
        icons.push_back(icon);
    }
    uint64_t inFolders = 0;
    for (uint64_t i = 0; i < folderCount; ++i) {
        const size_t at = size_t(folderAt + i * kIconLibraryFolderSize);
        FolderRef folder;
        folder.name = NameAt(b, at);
        folder.count = U16(b, at + 32);
        folder.first = U32(b, at + 36);
        inFolders += folder.count;
        // Every icon belongs to one folder at most, so that no file can ask for more entries than it holds.
        if (folder.name.empty() || uint64_t(folder.first) + folder.count > iconCount || inFolders > iconCount)
            return false;
        folders.push_back(folder);
    }
    return true;
}

// The whole file behind a handle, from its start; false past the largest size or on a read error.
bool ReadWhole(HFILE file, std::vector<uint8_t>& bytes) {
    const LONG size = _llseek(file, 0, 2);
    if (size < 0 || size_t(size) > kIconLibraryLargest || _llseek(file, 0, 0) != 0) return false;
    bytes.assign(size_t(size), 0);
    return _lread(file, bytes.data(), UINT(size)) == UINT(size);
}

bool SameName(const std::string& a, const char* b) { return b && ::strcasecmp(a.c_str(), b) == 0; }

}  // namespace

std::vector<uint8_t> BuildIconLibrary(const std::vector<LibraryFolder>& folders) {
    size_t iconCount = 0;
    for (const auto& f : folders) iconCount += f.icons.size();
    const size_t folderAt = kIconLibraryHeaderSize;
    const size_t iconAt = folderAt + folders.size() * kIconLibraryFolderSize;
    size_t dataAt = iconAt + iconCount * kIconLibraryIconSize;
    std::vector<uint8_t> b(kMagic, kMagic + 4);
    Put16(b, 1);
    Put16(b, uint16_t(folders.size()));
    Put32(b, uint32_t(folderAt));
    Put32(b, uint32_t(iconCount));
    Put32(b, uint32_t(iconAt));
    Put32(b, 0);
    size_t first = 0;
    for (const auto& f : folders) {
        PutName(b, f.name);
        Put16(b, uint16_t(f.icons.size()));
        Put16(b, 0);
        Put32(b, uint32_t(first));
        first += f.icons.size();
    }
    std::vector<uint8_t> data;
    for (const auto& f : folders)
        for (const auto& i : f.icons) {
            const size_t maskSize = size_t(i.width) * size_t(i.height) / 8, colorSize = size_t(i.width) * size_t(i.height) / 2;
            PutName(b, i.name);
            Put16(b, uint16_t(i.width));
            Put16(b, uint16_t(i.height));
            Put32(b, uint32_t(dataAt + data.size()));
            Put32(b, uint32_t(maskSize + colorSize));
            Put32(b, 0);
            std::vector<uint8_t> mask = i.andMask, colors = i.colors;
            mask.resize(maskSize, 0);
            colors.resize(colorSize, 0);
            data.insert(data.end(), mask.begin(), mask.end());
            data.insert(data.end(), colors.begin(), colors.end());
        }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

bool ParseIconLibrary(const std::vector<uint8_t>& file, std::vector<LibraryFolder>& folders) {
    std::vector<FolderRef> refs;
    std::vector<IconRef> icons;
    folders.clear();
    if (!Index(file, refs, icons)) return false;
    for (const FolderRef& r : refs) {
        LibraryFolder f{r.name, {}};
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            const IconRef& ic = icons[i];
            const size_t maskSize = size_t(ic.width) * size_t(ic.height) / 8;
            LibraryIcon li{ic.name, ic.width, ic.height, {}, {}};
            li.andMask.assign(file.begin() + long(ic.data), file.begin() + long(ic.data + maskSize));
            li.colors.assign(file.begin() + long(ic.data + maskSize),
                             file.begin() + long(ic.data + DataSize(ic.width, ic.height)));
            f.icons.push_back(std::move(li));
        }
        folders.push_back(std::move(f));
    }
    return true;
}

}  // namespace krtl

using namespace krtl;

HGLOBAL ReadIconLibrary(HFILE file) {
    std::vector<uint8_t> bytes;
    std::vector<FolderRef> folders;
    std::vector<IconRef> icons;
    if (!ReadWhole(file, bytes) || !Index(bytes, folders, icons)) return 0;
    HGLOBAL table = GlobalAlloc(GHND, DWORD((folders.size() + 1) * kTableEntrySize));
    if (!table) return 0;
    auto* t = static_cast<uint8_t*>(GlobalLock(table));
    for (size_t f = 0; f < folders.size(); ++f) {
        uint8_t* entry = t + f * kTableEntrySize;
        const FolderRef& folder = folders[f];
        HGLOBAL block = GlobalAlloc(GHND, DWORD(std::max<size_t>(folder.count, 1) * kIconEntrySize));
        if (!block) {
            GlobalUnlock(table);
            FreeIconLibrary(table);
            return 0;
        }
        auto* b = static_cast<uint8_t*>(GlobalLock(block));
        for (size_t i = 0; i < folder.count; ++i) {
            const uint32_t index = uint32_t(folder.first + i);
            std::memcpy(b + i * kIconEntrySize, &index, 4);
            std::memcpy(b + i * kIconEntrySize + 4, icons[index].name.c_str(), icons[index].name.size() + 1);
        }
        GlobalUnlock(block);
        const uint16_t count = uint16_t(folder.count);
        std::memcpy(entry, &count, 2);
        std::memcpy(entry + 2, folder.name.c_str(), folder.name.size() + 1);
        std::memcpy(entry + 34, &block, 2);
    }
    GlobalUnlock(table);
    return table;
}

int16_t IconFolderCount(HFILE file) {
    std::vector<uint8_t> bytes;
    std::vector<FolderRef> folders;
    std::vector<IconRef> icons;
    if (!ReadWhole(file, bytes) || !Index(bytes, folders, icons)) return 0;
    return int16_t(folders.size());
}

void FreeIconLibrary(HGLOBAL table) {
    if (!table) return;
    auto* t = static_cast<uint8_t*>(GlobalLock(table));
    if (!t) return;
    const size_t entries = GlobalSize(table) / kTableEntrySize;
    for (size_t f = 0; f < entries && t[f * kTableEntrySize + 2] != 0; ++f) {
        HGLOBAL block;
        std::memcpy(&block, t + f * kTableEntrySize + 34, 2);
        GlobalFree(block);
    }
    GlobalUnlock(table);
    GlobalFree(table);
}

HICON LoadLibraryIcon(HINSTANCE instance, const char* path, const char* folder, const char* icon) {
    if (!path || !folder || !icon) return 0;
    HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) return 0;
    std::vector<uint8_t> bytes;
    std::vector<FolderRef> folders;
    std::vector<IconRef> icons;
    const bool ok = ReadWhole(file, bytes) && Index(bytes, folders, icons);
    _lclose(file);
    if (!ok) return 0;
    for (const FolderRef& f : folders) {
        if (!SameName(f.name, folder)) continue;
        for (size_t i = f.first; i < f.first + f.count; ++i) {
            const IconRef& ic = icons[i];
            if (!SameName(ic.name, icon)) continue;
            const size_t maskSize = size_t(ic.width) * size_t(ic.height) / 8;
            return CreateIcon(instance, ic.width, ic.height, 1, 4, bytes.data() + ic.data, bytes.data() + ic.data + maskSize);
        }
        return 0;  // the first folder of the name is the one searched
    }
    return 0;
}
