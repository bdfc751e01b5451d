// The memory arena of the simulated PC and the master-environment store it is built from.
#include "platform/dos/arena.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/workstation/workstation.h"

extern char** environ;

namespace dos {
namespace {

constexpr size_t kMemorySize = 0xA0000;  // 640 KB of conventional memory
constexpr uint16_t kListSeg = 0x0070, kListOff = 0x0026;
constexpr uint16_t kDosMcb = 0x0100, kShellMcb = 0x0200, kMasterMcb = 0x0300;
constexpr uint16_t kShellPsp = kShellMcb + 1;
constexpr uint16_t kMasterParagraphs = 0x0800;  // 32 KB, the largest DOS environment
constexpr uint16_t kProgramEnvMcb = kMasterMcb + kMasterParagraphs + 1;
constexpr uint16_t kLastSegment = 0x9FFF;
constexpr const char* kDefaultComspec = "COMSPEC=C:\\COMMAND.COM";

std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
    return out;
}

// Conventional memory, zero-filled: fresh pages from the system, so that only
// the pages written are ever touched.
class Memory {
public:
    Memory() { Clear(); }
    ~Memory() { std::free(bytes_); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    void Clear() {
        std::free(bytes_);
        bytes_ = static_cast<uint8_t*>(std::calloc(kMemorySize, 1));
        if (!bytes_) throw std::bad_alloc();
    }
    uint8_t* data() { return bytes_; }
    size_t size() const { return kMemorySize; }

private:
    uint8_t* bytes_ = nullptr;
};

struct Arena {
    Memory memory;
    bool custom = false;
    bool built = false;          // store-built arena laid out
    std::string masterText;      // the master block's contents as last written
    uint64_t storeSeen = 0;      // the store's generation masterText was made from
    uint16_t psp = 0;            // function 51h answer
    std::vector<std::string> startEnv = Snapshot();  // the process's environment at start
};

Arena& A() {
    static Arena a;
    return a;
}
// Taken before main, while the environment is the one the process started with.
[[maybe_unused]] Arena& gArenaAtStart = A();

void Put(uint32_t linear, const void* data, size_t n) {
    Arena& a = A();
    if (linear >= a.memory.size()) return;
    if (n > a.memory.size() - linear) n = a.memory.size() - linear;
    std::memcpy(a.memory.data() + linear, data, n);
}

void PutWord(uint32_t linear, uint16_t v) {
    uint8_t b[2] = {uint8_t(v & 0xFF), uint8_t(v >> 8)};
    Put(linear, b, 2);
}

uint32_t Linear(uint16_t segment, uint32_t offset) { return uint32_t(segment) * 16 + offset; }

// The host file of the store the profile names ("" for none), resolved again
// when the name changes or when asked (the file it gave is not there).
std::string StoreFile(bool resolveAgain = false) {
    static std::string named, host;
    std::string name = ws::ProfileString("dos", "environment", "");
    if (name.empty()) return "";
    if (resolveAgain || name != named) {
        named = name;
        host = HostPath(name);
    }
    return host;
}

bool NameIs(const std::string& entry, const std::string& name) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq != name.size()) return false;
    return ::strncasecmp(entry.c_str(), name.c_str(), eq) == 0;
}

// The master block's text: entries with their NULs and a final NUL, COMSPEC
// first (the program's copy begins the same way, which the walk relies on),
// cut at a whole entry to fit the block.
std::string MasterText(const std::vector<std::string>& store) {
    std::string first = kDefaultComspec;
    for (const auto& e : store)
        if (NameIs(e, "COMSPEC")) { first = e; break; }
    std::string text;
    const size_t cap = size_t(kMasterParagraphs) * 16 - 1;
    auto add = [&](const std::string& e) {
        if (text.size() + e.size() + 1 > cap) return false;
        text += e;
        text += '\0';
        return true;
    };
    if (add(first)) {
        for (const auto& e : store) {
            if (NameIs(e, "COMSPEC")) continue;
            if (!add(e)) break;
        }
    }
    text += '\0';
    return text;
}

void WriteMaster(const std::string& text) {
    Arena& a = A();
    uint32_t at = Linear(kMasterMcb + 1, 0);
    std::memset(a.memory.data() + at, 0, size_t(kMasterParagraphs) * 16);
    Put(at, text.data(), text.size());
    a.masterText = text;
}

const std::vector<std::string>& CurrentStore(uint64_t& generation);

void BuildFromStore() {
    Arena& a = A();
    a.memory.Clear();
    uint64_t generation = 0;
    std::string master = MasterText(CurrentStore(generation));

    PutWord(Linear(kListSeg, kListOff - 2), kDosMcb);
    WriteMcb(kDosMcb, 'M', 0x0008, kShellMcb - kDosMcb - 1);
    WriteMcb(kShellMcb, 'M', kShellPsp, kMasterMcb - kShellMcb - 1);
    WritePsp(kShellPsp, kMasterMcb + 1, kShellPsp);

    uint16_t envParagraphs = uint16_t((master.size() + 15) / 16);
    uint16_t programMcb = uint16_t(kProgramEnvMcb + envParagraphs + 1);
    uint16_t programPsp = uint16_t(programMcb + 1);
    WriteMcb(kMasterMcb, 'M', kShellPsp, kMasterParagraphs);
    WriteMaster(master);
    WriteMcb(kProgramEnvMcb, 'M', programPsp, envParagraphs);
    Put(Linear(kProgramEnvMcb + 1, 0), master.data(), master.size());
    WriteMcb(programMcb, 'Z', programPsp, uint16_t(kLastSegment - programMcb));
    WritePsp(programPsp, kProgramEnvMcb + 1, kShellPsp);
    a.psp = programPsp;
    a.built = true;
    a.storeSeen = generation;
}

std::vector<std::string>& InProcessStore() {
    static std::vector<std::string> store = A().startEnv;
    return store;
}

// The store as last read: its source (the host file, "" for the in-process
// copy), the file as it was read, and a generation that changes with the entries.
struct StoreCache {
    bool read = false;
    std::string source;
    struct stat file {};
    bool settled = false;  // the file's times can show a later change
    std::vector<std::string> entries;
    uint64_t generation = 1;
};

StoreCache& Cache() {
    static StoreCache c;
    return c;
}

// The store's entries; the file is read again only when it is not the one read
// last, unchanged.
const std::vector<std::string>& CurrentStore(uint64_t& generation) {
    StoreCache& c = Cache();
    const bool inProcess = ws::ProfileString("dos", "environment", "").empty();
    std::string source = inProcess ? "" : StoreFile();
    if (c.read && c.source == source && inProcess) {
        generation = c.generation;
        return InProcessStore();
    }
    struct stat now {};
    bool there = !source.empty() && ::stat(source.c_str(), &now) == 0;
    if (!inProcess && !there) {
        source = StoreFile(true);
        there = !source.empty() && ::stat(source.c_str(), &now) == 0;
    }
    if (c.read && c.source == source && c.settled && there && SameStat(now, c.file)) {
        generation = c.generation;
        return c.entries;
    }
    std::vector<std::string> entries;
    struct stat file {};
    bool settled = false;
    if (!inProcess) {
        struct timespec start;
        ::clock_gettime(CLOCK_REALTIME, &start);
        if (std::FILE* f = source.empty() ? nullptr : std::fopen(source.c_str(), "rb")) {
            settled = ::fstat(fileno(f), &file) == 0 && TimesSettled(file, start);
            std::string line;
            int ch;
            auto take = [&] {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.find('=') != std::string::npos) entries.push_back(line);
                line.clear();
            };
            while ((ch = std::getc(f)) != EOF) {
                if (ch == '\n') take();
                else line.push_back(char(ch));
            }
            if (!line.empty()) take();
            std::fclose(f);
        }
    }
    if (!c.read || c.source != source || (!inProcess && entries != c.entries)) ++c.generation;
    c.read = true;
    c.source = source;
    c.file = file;
    c.settled = settled;
    c.entries = std::move(entries);
    generation = c.generation;
    return inProcess ? InProcessStore() : c.entries;
}

// The store-built arena, laid out at first use and its master block kept up to date.
void Refresh() {
    Arena& a = A();
    if (a.custom) return;
    if (!a.built) {
        BuildFromStore();
        return;
    }
    uint64_t generation = 0;
    const std::vector<std::string>& store = CurrentStore(generation);
    if (generation == a.storeSeen) return;
    std::string master = MasterText(store);
    if (master != a.masterText) WriteMaster(master);
    a.storeSeen = generation;
}

}  // namespace

void ReadMemory(uint16_t segment, uint32_t offset, void* out, size_t n) {
    Refresh();
    Arena& a = A();
    auto* dst = static_cast<uint8_t*>(out);
    std::memset(dst, 0, n);
    uint32_t linear = Linear(segment, offset);
    if (linear >= a.memory.size()) return;
    size_t avail = a.memory.size() - linear;
    std::memcpy(dst, a.memory.data() + linear, n < avail ? n : avail);
}

uint8_t PeekByte(uint16_t segment, uint32_t offset) {
    uint8_t b = 0;
    ReadMemory(segment, offset, &b, 1);
    return b;
}

uint16_t PeekWord(uint16_t segment, uint32_t offset) {
    uint8_t b[2];
    ReadMemory(segment, offset, b, 2);
    return uint16_t(b[0] | (b[1] << 8));
}

std::vector<std::string> MasterStore() {
    uint64_t generation = 0;
    return CurrentStore(generation);
}

bool SetMasterVariable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    std::vector<std::string> store = MasterStore();
    std::vector<std::string> next;
    bool placed = false;
    for (const auto& e : store) {
        if (NameIs(e, name)) {
            if (!placed && !value.empty()) next.push_back(name + "=" + value);
            placed = true;
        } else {
            next.push_back(e);
        }
    }
    if (!placed && !value.empty()) next.push_back(name + "=" + value);

    if (ws::ProfileString("dos", "environment", "").empty()) {
        InProcessStore() = next;
        ++Cache().generation;
        return true;
    }
    std::string file = StoreFile(true);
    if (file.empty()) return false;
    // Written beside the store and renamed over it, so readers see all or nothing.
    std::string tmp = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const auto& e : next) out << e << '\n';
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void CustomArena(uint16_t psp, uint16_t firstMcb) {
    Arena& a = A();
    a.memory.Clear();
    a.custom = true;
    a.built = false;
    a.masterText.clear();
    a.psp = psp;
    PutWord(Linear(kListSeg, kListOff - 2), firstMcb);
}

void PokeMemory(uint16_t segment, uint32_t offset, const void* data, size_t n) {
    Put(Linear(segment, offset), data, n);
}

void WriteMcb(uint16_t mcbSegment, char kind, uint16_t owner, uint16_t paragraphs) {
    uint32_t at = Linear(mcbSegment, 0);
    uint8_t k = uint8_t(kind);
    Put(at, &k, 1);
    PutWord(at + 1, owner);
    PutWord(at + 3, paragraphs);
}

void WritePsp(uint16_t pspSegment, uint16_t environmentSegment, uint16_t parentPsp) {
    uint32_t at = Linear(pspSegment, 0);
    const uint8_t int20[2] = {0xCD, 0x20};
    Put(at, int20, 2);
    PutWord(at + 0x16, parentPsp ? parentPsp : pspSegment);
    PutWord(at + 0x2C, environmentSegment);
    const uint8_t tail[2] = {0, 0x0D};
    Put(at + 0x80, tail, 2);
}

size_t WriteEnvironment(uint16_t segment, const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& e : entries) {
        text += e;
        text += '\0';
    }
    text += '\0';
    if (entries.empty()) text += '\0';
    Put(Linear(segment, 0), text.data(), text.size());
    return text.size();
}

void StoreArena() {
    Arena& a = A();
    a.custom = false;
    a.built = false;
    a.masterText.clear();
}

bool ArenaInt21(Regs& r) {
    switch (r.ah()) {
    case 0x51:  // current process
    case 0x62:
        Refresh();
        r.bx = A().psp;
        r.carry = false;
        return true;
    case 0x52:  // list of lists: ES:BX
        Refresh();
        r.es = kListSeg;
        r.bx = kListOff;
        r.carry = false;
        return true;
    default:
        return false;
    }
}

}  // namespace dos
