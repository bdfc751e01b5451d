// Global blocks shared between the programs of the session: a block allocated
// with GMEM_SHARE is a file in the runtime directory named by its session
// handle, mapped into each program that locks it. The program that allocated
// it is its owner: the block goes when any program frees it or when the owner
// ends.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/sessionimpl.h"

namespace win::detail {

GlobalBlock::~GlobalBlock() {
    if (shared) ::munmap(shared, mapped);
}

}  // namespace win::detail

namespace win::session {
namespace {

constexpr DWORD kLargestShared = 16u * 1024 * 1024;

bool Map(detail::GlobalBlock& b, int fd, DWORD size) {
    const size_t length = std::max<size_t>(size, 1);
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    if (b.shared) ::munmap(b.shared, b.mapped);
    b.shared = static_cast<uint8_t*>(p);
    b.mapped = length;
    b.size = size;
    return true;
}

}  // namespace

HGLOBAL AllocShared(UINT flags, DWORD size) {
    if (!Active() || size > kLargestShared) return 0;
    const ProcessEntry self = Self();
    HGLOBAL handle = 0;
    Change([&](Registry& r) {
        SharedRecord s;
        s.block = r.Allocate();
        if (!s.block || !detail::SlotFree(s.block)) return;
        s.size = size;
        s.process = self;
        r.shared.push_back(s);
        handle = s.block;
    });
    if (!handle) return 0;
    const std::string path = SharedPath(handle);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    auto b = std::make_unique<detail::GlobalBlock>();
    b->kind = detail::Kind::Global;
    b->flags = flags;
    const bool ok = fd >= 0 && ::ftruncate(fd, off_t(std::max<DWORD>(size, 1))) == 0 && Map(*b, fd, size);
    if (fd >= 0) ::close(fd);
    if (!ok || !detail::AddObjectAt(handle, std::move(b))) {
        FreeShared(handle);
        return 0;
    }
    return handle;
}

detail::GlobalBlock* AttachShared(HGLOBAL handle) {
    if (!Active() || handle < kFirstSessionHandle || !detail::SlotFree(handle)) return nullptr;
    bool listed = false;
    Read([&](const Registry& r) {
        for (const SharedRecord& s : r.shared) listed |= s.block == handle;
    });
    if (!listed) return nullptr;
    int fd = ::open(SharedPath(handle).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st;
    auto b = std::make_unique<detail::GlobalBlock>();
    b->kind = detail::Kind::Global;
    b->flags = GMEM_SHARE;
    // The file's own size is the block's: a short or long file is mapped as it is.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                    size_t(st.st_size) <= kLargestShared && Map(*b, fd, DWORD(st.st_size));
    ::close(fd);
    if (!ok) return nullptr;
    detail::GlobalBlock* raw = b.get();
    if (!detail::AddObjectAt(handle, std::move(b))) return nullptr;
    return raw;
}

bool ResizeShared(detail::GlobalBlock* block, HGLOBAL handle, DWORD size) {
    if (size > kLargestShared) return false;
    int fd = ::open(SharedPath(handle).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const DWORD old = block->size;
    const bool ok = ::ftruncate(fd, off_t(std::max<DWORD>(size, 1))) == 0 && Map(*block, fd, size);
    ::close(fd);
    if (ok && size > old) std::memset(block->shared + old, 0, size - old);
    if (ok)
        Change([&](Registry& r) {
            for (SharedRecord& s : r.shared)
                if (s.block == handle) s.size = size;
        });
    return ok;
}

void FreeShared(HGLOBAL handle) {
    ::unlink(SharedPath(handle).c_str());
    Change([&](Registry& r) {
        r.shared.erase(std::remove_if(r.shared.begin(), r.shared.end(),
                                      [&](const SharedRecord& s) { return s.block == handle; }),
                       r.shared.end());
    });
}

bool SharedRefresh(detail::GlobalBlock* block, HGLOBAL handle) {
    struct stat st;
    if (::stat(SharedPath(handle).c_str(), &st) != 0) return errno != ENOENT;
    // Another program resized it: an unlocked block follows (a locked one cannot move).
    const DWORD size = DWORD(std::min<off_t>(st.st_size, kLargestShared));
    if (size == block->size || block->locks > 0 || (block->size == 0 && size == 1)) return true;
    int fd = ::open(SharedPath(handle).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    Map(*block, fd, size);
    ::close(fd);
    return true;
}

void DropOwnShared() {
    const ProcessEntry self = Self();
    std::vector<HGLOBAL> mine;
    Read([&](const Registry& r) {
        for (const SharedRecord& s : r.shared)
            if (s.process.pid == self.pid && s.process.start == self.start) mine.push_back(s.block);
    });
    for (HGLOBAL h : mine) {
        FreeShared(h);
        detail::RemoveObject(h);
    }
}

}  // namespace win::session
