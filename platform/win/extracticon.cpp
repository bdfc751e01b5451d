// ExtractIcon: the icons of a library of ours that is loaded (its icon
// resources in order) and of an icon file (".ICO": its images of 16 colours).
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

// The images of an icon file of 16 colours, each as the model's bits (rows top
// down); false when the bytes are no icon file.
struct IcoImage {
    int width = 0, height = 0;
    std::vector<uint8_t> andBits, xorBits;
};

bool ParseIco(const std::vector<uint8_t>& b, std::vector<IcoImage>& images) {
    if (b.size() < 6 || Le(b, 0, 2) != 0 || Le(b, 2, 2) != 1) return false;
    const size_t count = Le(b, 4, 2);
    if (count == 0 || b.size() < 6 + 16 * count) return false;
    for (size_t n = 0; n < count; ++n) {
        const size_t e = 6 + 16 * n;
        const int w = b[e] ? b[e] : 256, h = b[e + 1] ? b[e + 1] : 256;
        const size_t size = Le(b, e + 8, 4), at = Le(b, e + 12, 4);
        if (at > b.size() || size > b.size() - at || size < 40) return false;
        const size_t header = Le(b, at, 4);
        const int bits = int(Le(b, at + 14, 2));
        if (header != 40 || bits != 4 || w % 8 != 0) continue;  // images of other depths are passed over
        const size_t xorRow = size_t(w) / 2, andRow = ((size_t(w) + 31) / 32) * 4;
        const size_t palette = 16 * 4, need = 40 + palette + xorRow * h + andRow * h;
        if (size < need) return false;
        IcoImage img;
        img.width = w;
        img.height = h;
        const size_t xorAt = at + 40 + palette, andAt = xorAt + xorRow * h;
        for (int y = h - 1; y >= 0; --y) {  // bottom-up in the file
            img.xorBits.insert(img.xorBits.end(), b.begin() + long(xorAt + xorRow * y), b.begin() + long(xorAt + xorRow * (y + 1)));
            img.andBits.insert(img.andBits.end(), b.begin() + long(andAt + andRow * y), b.begin() + long(andAt + andRow * y + w / 8));
        }
        images.push_back(std::move(img));
    }
    return true;
}

bool ReadFile(const std::string& dosPath, std::vector<uint8_t>& out) {
    const int fd = dos::OpenRead(dosPath);
    if (fd < 0) return false;
    uint8_t buf[4096];
    int got;
    while ((got = dos::Read(fd, buf, sizeof buf)) > 0 && out.size() < 1024 * 1024) out.insert(out.end(), buf, buf + got);
    dos::Close(fd);
    return got == 0;
}

}  // namespace

HICON ExtractIcon(HINSTANCE instance, const char* path, UINT index) {
    if (!path || !*path) return 1;
    const int wanted = int(index == UINT(-1) ? -1 : int(uint16_t(index)) == 0xFFFF ? -1 : int(index));
    std::string ext;
    if (const char* dot = std::strrchr(path, '.')) ext = win::detail::Upper(dot);
    if (ext == ".ICO") {
        std::vector<uint8_t> bytes;
        std::vector<IcoImage> images;
        if (!ReadFile(path, bytes) || !ParseIco(bytes, images)) return 1;
        if (wanted < 0) return HICON(images.size());
        if (size_t(wanted) >= images.size()) return 0;
        const IcoImage& img = images[size_t(wanted)];
        return CreateIcon(instance, img.width, img.height, 1, 4, img.andBits.data(), img.xorBits.data());
    }
    // A library's icons are its resources: they are read from a library that
    // is loaded already. A file is never loaded for its icons, since loading
    // runs its code.
    const HINSTANCE lib = win::detail::LoadedLibrary(path);
    if (lib <= 32) return 1;
    const win::ResourceTable* r = win::ResourcesOf(lib);
    const size_t count = r ? r->icons.size() : 0;
    if (wanted < 0) return HICON(count);
    if (size_t(wanted) >= count) return 0;
    const win::IconResource& i = r->icons[size_t(wanted)];
    return CreateIcon(instance, i.width, i.height, 1, 4, i.andBits, i.xorBits);
}
