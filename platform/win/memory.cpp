// Global memory blocks: allocated, locked to a pointer, resized and freed by handle.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win/sessionimpl.h"

using namespace win::detail;

namespace {

constexpr DWORD kLargestBlock = 16u * 1024 * 1024;

// A block of this program, or another program's shared block, mapped here at first use.
GlobalBlock* Block(HGLOBAL h) {
    GlobalBlock* b = Get<GlobalBlock>(h);
    if (b && b->shared && !win::session::SharedRefresh(b, h)) {  // freed by another program
        RemoveObject(h);
        return nullptr;
    }
    if (!b && h >= win::kFirstSessionHandle) b = win::session::AttachShared(h);
    return b;
}

uint8_t* Bytes(GlobalBlock* b) { return b->shared ? b->shared : b->bytes.data(); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
    if (size > kLargestBlock) return 0;
    // In a session every block can be handed to another program, as in Windows.
    if (win::session::Active())
        if (HGLOBAL shared = win::session::AllocShared(flags, size)) return shared;
    auto b = std::make_unique<GlobalBlock>();
    b->kind = Kind::Global;
    try {
        b->bytes.assign(std::max<DWORD>(size, 1), 0);  // always zeroed: a block never shows old memory
    } catch (const std::bad_alloc&) {
        return 0;
    }
    b->size = size;
    b->flags = flags;
    return AddObject(std::move(b));
}

HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD size, UINT flags) {
    GlobalBlock* b = Block(block);
    if (!b) return 0;
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~(GMEM_MOVEABLE | GMEM_DISCARDABLE)) | (flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE));
        return block;
    }
    if (size > kLargestBlock) return 0;
    // A locked block that is not moveable cannot move to grow.
    if (b->locks > 0 && !(b->flags & GMEM_MOVEABLE) && size > (b->shared ? b->mapped : b->bytes.size())) return 0;
    if (b->shared) return win::session::ResizeShared(b, block, size) ? block : 0;
    try {
        b->bytes.resize(std::max<DWORD>(size, 1), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (size > b->size) std::fill(b->bytes.begin() + b->size, b->bytes.end(), 0);
    b->size = size;
    return block;
}

void* GlobalLock(HGLOBAL block) {
    GlobalBlock* b = Block(block);
    if (!b) return nullptr;
    if (b->locks < 0xFF) ++b->locks;
    return Bytes(b);
}

BOOL GlobalUnlock(HGLOBAL block) {
    GlobalBlock* b = Block(block);
    if (!b || b->locks == 0) return FALSE;
    --b->locks;
    return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    GlobalBlock* b = Block(block);
    if (!b) return block;
    if (b->shared) win::session::FreeShared(block);
    RemoveObject(block);
    return 0;
}

DWORD GlobalSize(HGLOBAL block) {
    GlobalBlock* b = Block(block);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL block) {
    GlobalBlock* b = Block(block);
    return b ? ((b->flags & GMEM_DISCARDABLE) | UINT(b->locks & GMEM_LOCKCOUNT)) : 0;
}

namespace win {

size_t LiveGlobalBlocks() { return HandlesOf(Kind::Global).size(); }

}  // namespace win
