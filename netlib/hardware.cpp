// Hardware detection through the BIOS and driver interrupts, and the hardware
// conditions of assignment lists.
#include "netlib/hardware.h"

#include <cstdlib>
#include <cstring>

#include "netlib/env.h"
#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace {

HardwareFlags g_flags = 0;
uint16_t g_memoryKB = 0;

bool VectorSet(uint8_t intno) {
    dos::Vector v = dos::GetVector(intno);
    return v.segment != 0 || v.offset != 0;
}

dos::Regs Call(uint8_t intno, uint16_t ax, uint16_t bx = 0) {
    dos::Regs r;
    r.ax = ax;
    r.bx = bx;
    dos::Int86(intno, r);
    return r;
}

uint16_t EquipmentWord() { return Call(0x11, 0).ax; }

int16_t ProbeCpu() {
    // FLAGS bits 12-15 stuck at 1: the 8086 class; bits 12-14 stuck at 0: the 80286;
    // an alignment-check bit (EFLAGS bit 18) that can be changed: the 80486.
    if ((ws::LoadFlags(0) & 0xF000) == 0xF000) return CPU_8086;
    if ((ws::LoadFlags(0x7000) & 0x7000) == 0) return CPU_80286;
    uint32_t original = ws::LoadFlags(0);
    uint32_t toggled = ws::LoadFlags(original ^ 0x40000);
    ws::LoadFlags(original);
    return ((toggled ^ original) & 0x40000) ? CPU_80486 : CPU_80386;
}

int16_t ProbeVideo() {
    // Display combination code of interrupt 10h AX=1A00h.
    static const int16_t kByDisplayCode[] = {VIDEO_NONE,     VIDEO_MONO, VIDEO_CGA,       VIDEO_CGA,
                                             VIDEO_EGA,      VIDEO_EGA_MONO, VIDEO_CGA,   VIDEO_VGA_MONO,
                                             VIDEO_VGA,      VIDEO_CGA,  VIDEO_MCGA,      VIDEO_MCGA_MONO,
                                             VIDEO_MCGA};
    int16_t code;
    dos::Regs r = Call(0x10, 0x1A00);
    if (r.al() == 0x1A) {
        uint8_t display = r.bl();
        code = display < sizeof kByDisplayCode / sizeof kByDisplayCode[0] ? kByDisplayCode[display] : int16_t(VIDEO_CGA);
    } else {
        const uint16_t ask = 0xFF10;  // AH=12h BL=10h; an EGA BIOS rewrites BX
        dos::Regs e = Call(0x10, 0x1200, ask);
        if (e.bx == ask) {
            switch ((EquipmentWord() >> 4) & 3) {
            case 3: code = VIDEO_MONO; break;
            case 1:
            case 2: code = VIDEO_CGA; break;
            default: code = VIDEO_NONE; break;
            }
        } else {
            dos::Regs again = Call(0x10, 0x1200, ask);
            code = again.bh() != 0 ? VIDEO_EGA_MONO : VIDEO_EGA;
        }
    }
    if (code == VIDEO_MONO) {
        // A Hercules card's vertical retrace bit (port 3BAh bit 7) changes.
        uint8_t first = dos::InPort(0x3BA) & 0x80;
        for (int i = 0; i < 0x7FFF; ++i) {
            if ((dos::InPort(0x3BA) & 0x80) != first) {
                switch (dos::InPort(0x3BA) & 0x70) {
                case 0x00: return VIDEO_HGC;
                case 0x10: return VIDEO_HGC_PLUS;
                default: return VIDEO_HERC_OTHER;
                }
            }
        }
    }
    return code;
}

bool ProbeMouse() { return VectorSet(0x33) && Call(0x33, 0x0000).ax != 0; }

bool ProbeEms() {
    char device[] = "EMMXXXX0";
    dos::Regs open;
    open.ax = 0x3D00;
    open.ptr = device;
    dos::Int86(0x21, open);
    if (open.carry) return false;
    uint16_t handle = open.ax;
    dos::Regs info;
    info.ax = 0x4400;
    info.bx = handle;
    dos::Int86(0x21, info);
    bool isDevice = !info.carry && (info.dx & 0x80);
    dos::Regs close;
    close.ax = 0x3E00;
    close.bx = handle;
    dos::Int86(0x21, close);
    if (!isDevice || !VectorSet(0x67)) return false;
    return Call(0x67, 0x4000).ah() == 0;
}

bool ProbeExtended() {
    dos::Regs r = Call(0x15, 0x8800);
    return !r.carry && r.ax != 0;
}

uint16_t FreeMemory() {
    uint16_t kb = Call(0x12, 0).ax;
    uint16_t psp = Call(0x21, 0x5100).bx;  // this program's prefix segment
    int32_t bytes = int32_t(kb) * 1024 - int32_t(psp) * 16;
    return uint16_t(bytes / 1024);
}

struct HardwareKeyword {
    int16_t listed;
    const char* keyword;
    const char* className;
    int16_t classId;
};

constexpr HardwareKeyword kHardwareKeywordTable[18] = {
    {1, "8088", "CPU", 1},      {1, "80286", "CPU", 1},     {1, "80386", "CPU", 1},
    {1, "80486", "CPU", 1},     {1, "EGAMONO", "VIDEO", 2}, {1, "MCGAMONO", "VIDEO", 2},
    {1, "VGAMONO", "VIDEO", 2}, {1, "HGC", "VIDEO", 2},     {1, "HGCPLUS", "VIDEO", 2},
    {1, "CGA", "VIDEO", 2},     {1, "EGA", "VIDEO", 2},     {1, "MCGA", "VIDEO", 2},
    {1, "VGA", "VIDEO", 2},     {1, "MATH", "OTHER", 3},    {1, "GAME", "OTHER", 3},
    {1, "MOUSE", "OTHER", 3},   {0, "8086", "", 0},         {0, "80186", "", 0},
};

void UpperInPlace(char* s) {
    for (; *s; ++s) *s = UpperAscii(*s);
}

bool InCommaList(const char* list, const char* token) {
    void* state = nullptr;
    bool found = false;
    for (char* e = NextToken(list, ",", &state); e; e = NextToken(nullptr, ",", &state))
        if (std::strcmp(e, token) == 0) {
            found = true;
            break;
        }
    std::free(state);
    return found;
}

}  // namespace

uint16_t DetectHardware() {
    g_flags = HW_DETECTED;
    int16_t cpu = ProbeCpu();
    int16_t video = ProbeVideo();
    bool game = (EquipmentWord() & 0x1000) != 0;
    bool math = (EquipmentWord() & 0x0002) != 0;
    bool mouse = ProbeMouse();
    bool ems = ProbeEms();
    bool extended = cpu >= CPU_80286 && ProbeExtended();
    g_flags |= HardwareFlags((cpu & 7) << HW_CPU_SHIFT);
    g_flags |= HardwareFlags((video & 0xF) << HW_VIDEO_SHIFT);
    if (math) g_flags |= HW_MATH;
    if (game) g_flags |= HW_GAME;
    if (mouse) g_flags |= HW_MOUSE;
    if (ems) g_flags |= HW_EMS;
    if (extended) g_flags |= HW_EXTENDED;
    g_memoryKB = FreeMemory();
    return g_memoryKB;
}

HardwareFlags GetHardwareFlags() { return g_flags; }
uint16_t GetFreeMemoryKB() { return g_memoryKB; }

void ResetHardwareDetection() {
    g_flags = 0;
    g_memoryKB = 0;
}

int16_t GetHardwareInfo(int16_t* math, int16_t* game, int16_t* mouse, int16_t* ems, int16_t* extended,
                        int16_t* video, int16_t* cpu, int16_t* memoryKB) {
    if (!(g_flags & HW_DETECTED)) return 0;
    if (math) *math = (g_flags & HW_MATH) ? 1 : 0;
    if (game) *game = (g_flags & HW_GAME) ? 1 : 0;
    if (mouse) *mouse = (g_flags & HW_MOUSE) ? 1 : 0;
    if (ems) *ems = (g_flags & HW_EMS) ? 1 : 0;
    if (extended) *extended = (g_flags & HW_EXTENDED) ? 1 : 0;
    if (video) *video = int16_t((g_flags >> HW_VIDEO_SHIFT) & 0xF);
    if (cpu) *cpu = int16_t((g_flags >> HW_CPU_SHIFT) & 7);
    if (memoryKB) *memoryKB = int16_t(g_memoryKB);
    return 1;
}

int16_t IsHardwareKeyword(const char* text) {
    if (!text) return 0;
    for (const HardwareKeyword& k : kHardwareKeywordTable)
        if (EqualNoCase(text, k.keyword)) return 1;
    return 0;
}

int16_t NetIsHardwareKeyword(const char* text) { return IsHardwareKeyword(text); }

int16_t EnumHardwareKeywords(HardwareKeywordCallback callback, void* userData) {
    if (!callback) return 0;
    for (const HardwareKeyword& k : kHardwareKeywordTable)
        if (k.listed) callback(k.keyword, k.className, k.classId, userData);
    return 1;
}

int16_t NetEnumHardwareKeywords(HardwareKeywordCallback callback, void* userData) {
    EnumHardwareKeywords(callback, userData);
    return 1;
}

int16_t MatchHardwareList(const char* list) {
    if (!list || !*list) return 1;

    char monitors[49];
    CopyText(monitors, sizeof monitors, dos::ProcessEnv("V_MONITOR").c_str());
    Trim(monitors);
    UpperInPlace(monitors);

    int16_t math = 0, game = 0, mouse = 0, ems = 0, extended = 0, video = 0, cpu = 0, memoryKB = 0;
    GetHardwareInfo(&math, &game, &mouse, &ems, &extended, &video, &cpu, &memoryKB);
    const char* cpuClass = cpu <= 1 ? "8086" : cpu == 2 ? "80286" : cpu == 3 ? "80386" : "80486";

    char copy[256];
    CopyText(copy, sizeof copy, list);
    Trim(copy);
    UpperInPlace(copy);

    bool violation = false, cpuSeen = false, cpuMet = false, videoSeen = false, videoMet = false;
    void* state = nullptr;
    for (char* token = NextToken(copy, ",", &state); token && !violation; token = NextToken(nullptr, ",", &state)) {
        Trim(token);
        bool negated = token[0] == '!';
        if (negated) ++token;
        char digits[11];
        CopyText(digits, sizeof digits, token);
        long n = std::atol(digits);

        static const char* const kCpuNames[] = {"8086", "8088", "80286", "80386", "80486"};
        static const char* const kVideoNames[] = {"CGA", "EGA",     "VGA", "MONO",    "MCGAMONO",
                                                  "EGAMONO", "VGAMONO", "HGC", "HGCPLUS", "HERC"};
        bool isCpu = false;
        for (const char* name : kCpuNames) isCpu = isCpu || std::strcmp(token, name) == 0;
        bool listedMonitor = InCommaList(monitors, token);
        bool isVideo = listedMonitor;
        for (const char* name : kVideoNames) isVideo = isVideo || std::strcmp(token, name) == 0;

        if (isCpu) {
            cpuSeen = true;
            bool held = std::strcmp(token, cpuClass) == 0 ||
                        (std::strcmp(token, "8088") == 0 && std::strcmp(cpuClass, "8086") == 0);
            if (held && negated) violation = true;
            else if (held != negated) cpuMet = true;
        } else if (isVideo) {
            videoSeen = true;
            bool held = listedMonitor;
            struct { const char* name; int16_t code; } const kVideoCodes[] = {
                {"CGA", VIDEO_CGA},         {"EGA", VIDEO_EGA},          {"VGA", VIDEO_VGA},
                {"MONO", VIDEO_MONO},       {"MCGAMONO", VIDEO_MCGA_MONO}, {"EGAMONO", VIDEO_EGA_MONO},
                {"VGAMONO", VIDEO_VGA_MONO}, {"HGC", VIDEO_HGC},          {"HGCPLUS", VIDEO_HGC_PLUS},
                {"HERC", VIDEO_HGC},        {"HERC", VIDEO_HGC_PLUS},
            };
            for (const auto& v : kVideoCodes) held = held || (std::strcmp(token, v.name) == 0 && video == v.code);
            if (held && negated) violation = true;
            else if (held != negated) videoMet = true;
        } else {
            bool held = (std::strcmp(token, "MATH") == 0 && math) || (std::strcmp(token, "MOUSE") == 0 && mouse) ||
                        (std::strcmp(token, "GAME") == 0 && game) || (std::strcmp(token, "EMS") == 0 && ems) ||
                        (std::strcmp(token, "EXTENDED") == 0 && extended) ||
                        (n >= 1 && n <= 1000 && uint16_t(memoryKB) >= n);
            if (held == negated) violation = true;
        }
    }
    std::free(state);
    if (violation || (cpuSeen && !cpuMet) || (videoSeen && !videoMet)) return 0;
    return 1;
}

int16_t NetInHardwareList(const char* list) { return MatchHardwareList(list); }
