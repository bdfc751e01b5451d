// The handle table of the model.
#include <memory>
#include <vector>

#include "platform/win/internal.h"

namespace win::detail {
namespace {

constexpr size_t kFirst = 0x40;
constexpr size_t kLast = 0xFFFE;  // 0xFFFF stands for every top-level window
// Handles from the session's first up are given out by the session only.
constexpr size_t kLastOwn = win::kFirstSessionHandle - 1;

struct Table {
    std::vector<std::unique_ptr<Object>> slots = std::vector<std::unique_ptr<Object>>(kLast + 1);
    size_t next = kFirst;
};

Table& T() {
    static Table t;
    return t;
}

}  // namespace

HANDLE AddObject(std::unique_ptr<Object> object) {
    Table& t = T();
    for (size_t tries = 0; tries <= kLastOwn - kFirst; ++tries) {
        size_t h = t.next;
        t.next = t.next >= kLastOwn ? kFirst : t.next + 1;
        if (!t.slots[h]) {
            t.slots[h] = std::move(object);
            return HANDLE(h);
        }
    }
    return 0;
}

bool AddObjectAt(HANDLE handle, std::unique_ptr<Object> object) {
    if (handle < win::kFirstSessionHandle || handle > kLast || T().slots[handle]) return false;
    T().slots[handle] = std::move(object);
    return true;
}

bool SlotFree(HANDLE handle) { return handle >= kFirst && handle <= kLast && !T().slots[handle]; }

std::unique_ptr<Object> TakeObject(HANDLE handle) {
    if (handle < kFirst || handle > kLast) return nullptr;
    return std::move(T().slots[handle]);
}

Object* Lookup(HANDLE handle, Kind kind) {
    if (handle < kFirst || handle > kLast) return nullptr;
    Object* o = T().slots[handle].get();
    return o && o->kind == kind ? o : nullptr;
}

void RemoveObject(HANDLE handle) {
    if (handle < kFirst || handle > kLast) return;
    // Moved out first: the object's destructor may look at the table.
    std::unique_ptr<Object> gone = std::move(T().slots[handle]);
}

std::vector<HANDLE> HandlesOf(Kind kind) {
    std::vector<HANDLE> out;
    Table& t = T();
    for (size_t h = kFirst; h <= kLast; ++h)
        if (t.slots[h] && t.slots[h]->kind == kind) out.push_back(HANDLE(h));
    return out;
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

}  // namespace win::detail
