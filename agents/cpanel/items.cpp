// The item table, the program's state beside it, the text ring and the small
// text operations every dialog and message of the control panel uses.
#include <cctype>
#include <cstring>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"

namespace cpanel {

ItemRecord ItemTable[kMaxItems];
uint32_t ItemCount = 0;
char LayoutPath[97] = {};
char LayoutName[15] = {};
HINSTANCE ProgramInstanceHandle = 0;

namespace {

constexpr size_t kSlotSize = 256;
constexpr int kSlots = 8;
HGLOBAL g_ring = 0;
int g_nextSlot = 0;
bool g_failRing = false;

}  // namespace

void ResetItems() {
    for (ItemRecord& r : ItemTable) r = ItemRecord{};
    ItemCount = 0;
    LayoutPath[0] = '\0';
    LayoutName[0] = '\0';
}

bool IsShown(const ItemRecord& item) { return item.InLayout && item.Shown; }

bool LayoutUnsaved() {
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
        if (ItemTable[i].InLayout && !ItemTable[i].Saved) return true;
    return false;
}

int FindCurrentItem() {
    for (uint32_t i = 0; i < (ItemCount & 0xFFFF) && i < uint32_t(kMaxItems); ++i)
        if (ItemTable[i].InLayout && ItemTable[i].Current) return int(i);
    return -1;
}

int ReadLayoutMenuSetting() {
    char value[8];
    GetPrivateProfileString("Layout", "LayoutMenu", "1", value, int(sizeof value), "ZORP.INI");
    for (const char* yes : {"1", "Yes", "On", "True"})
        if (SameText(value, yes)) return 1;
    return 0;
}

// ---- Texts ------------------------------------------------------------------------------------

const char* LoadText(UINT id) {
    if (!g_ring) {
        if (g_failRing) return nullptr;
        g_ring = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSlotSize * kSlots);
        if (!g_ring) return nullptr;
        g_nextSlot = 0;
    }
    char* block = static_cast<char*>(GlobalLock(g_ring));
    if (!block) return nullptr;
    char* slot = block + kSlotSize * size_t(g_nextSlot);
    g_nextSlot = (g_nextSlot + 1) % kSlots;
    LoadString(ProgramInstanceHandle, id, slot, int(kSlotSize));
    GlobalUnlock(g_ring);
    return slot;
}

void FreeTextRing() {
    if (g_ring) GlobalFree(g_ring);
    g_ring = 0;
    g_nextSlot = 0;
}

void FailTextRingForTests(bool fail) {
    g_failRing = fail;
    if (fail) FreeTextRing();
}

const char* LoadFilterText(UINT id) {
    static char filter[256];
    std::memset(filter, 0, sizeof filter);
    const int n = LoadString(ProgramInstanceHandle, id, filter, int(sizeof filter) - 1);
    if (n > 0) {
        const char last = filter[n - 1];
        for (int i = 0; i < n; ++i)
            if (filter[i] == last) filter[i] = '\0';
    }
    return filter;
}

int MessageBoxFromIds(HINSTANCE instance, HWND owner, UINT textId, UINT captionId, UINT style) {
    const char* text = LoadText(textId);
    const char* caption = LoadText(captionId);
    return MessageBox(owner, text ? text : "", caption ? caption : "", style);
}

void CopyField(char* out, size_t size, const char* text) {
    if (!out || size == 0) return;
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memmove(out, text, n);
    out[n] = '\0';
}

bool SameText(const char* a, const char* b) {
    a = a ? a : "";
    b = b ? b : "";
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

std::string StripAccelerators(const char* title) {
    std::string out;
    for (const char* p = title ? title : ""; *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out += '&';
                ++p;
            }
            continue;
        }
        out += *p;
    }
    return out;
}

std::string FileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirectoryPart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

bool PathFits(HWND owner, const std::string& path, size_t pathSize, size_t dirSize, size_t nameSize) {
    const bool fits = (!pathSize || path.size() < pathSize) && (!dirSize || DirectoryPart(path).size() < dirSize) &&
                      (!nameSize || FileNamePart(path).size() < nameSize);
    if (fits) return true;
    const char* format = LoadText(kPathTooLong);
    const char* caption = LoadText(kPathTooLongCaption);
    std::string text = format ? format : "";
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    MessageBox(owner, text.c_str(), caption ? caption : "", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// ---- Passwords ---------------------------------------------------------------------------------

namespace {

std::string Typed(const char* typed) {
    std::string t = typed ? typed : "";
    if (t.size() > kPasswordChars) t.resize(kPasswordChars);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return t;
}

}  // namespace

std::string PasswordHash(const char* typed) {
    const std::string t = Typed(typed);
    return t.empty() ? "" : win::HashSecret(t);
}

bool PasswordMatches(const char* typed, const char* stored) {
    const std::string s = stored ? stored : "";
    const std::string t = Typed(typed);
    if (s.empty()) return t.empty();
    if (win::IsSecretHash(s)) return win::SecretMatches(t, s);
    return t == Typed(s.c_str());
}

std::string StoredPassword(const char* value) {
    const std::string v = value ? value : "";
    if (v.empty() || win::IsSecretHash(v)) return v;
    const std::string hash = PasswordHash(v.c_str());
    return hash.empty() ? v : hash;
}

}  // namespace cpanel
