#pragma once
// Hardware detection and hardware conditions.
#include <cstdint>

// The hardware word: bit 15 set once detection has run; bits 0-4 math chip,
// game port, extended memory, EMS, mouse; bits 5-7 CpuCode; bits 8-11 VideoCode.
using HardwareFlags = uint16_t;
constexpr HardwareFlags HW_DETECTED = 0x8000;
constexpr HardwareFlags HW_MATH = 0x0001;
constexpr HardwareFlags HW_GAME = 0x0002;
constexpr HardwareFlags HW_EXTENDED = 0x0004;
constexpr HardwareFlags HW_EMS = 0x0008;
constexpr HardwareFlags HW_MOUSE = 0x0010;
constexpr int HW_CPU_SHIFT = 5;    // 3 bits
constexpr int HW_VIDEO_SHIFT = 8;  // 4 bits

// CpuCode: 0 8086 class, 2 80286, 3 80386, 4 80486 or later (1 is never produced).
constexpr int16_t CPU_8086 = 0, CPU_80286 = 2, CPU_80386 = 3, CPU_80486 = 4;

// VideoCode.
enum : int16_t {
    VIDEO_NONE = 0,
    VIDEO_MONO = 1,
    VIDEO_EGA_MONO = 2,
    VIDEO_MCGA_MONO = 3,
    VIDEO_VGA_MONO = 4,
    VIDEO_HGC = 5,
    VIDEO_HGC_PLUS = 6,
    VIDEO_HERC_OTHER = 7,
    VIDEO_CGA = 8,
    VIDEO_EGA = 9,
    VIDEO_MCGA = 10,
    VIDEO_VGA = 11,
};

// Runs every probe and rewrites the hardware word and the free memory figure;
// returns the free conventional memory in KB.
uint16_t DetectHardware();
// The hardware word and the memory figure as the last detection left them.
HardwareFlags GetHardwareFlags();
uint16_t GetFreeMemoryKB();
// Tests: back to the state before any detection.
void ResetHardwareDetection();

// 0 before detection has run, else 1 with the outputs filled from the hardware word.
int16_t GetHardwareInfo(int16_t* math, int16_t* game, int16_t* mouse, int16_t* ems, int16_t* extended,
                        int16_t* video, int16_t* cpu, int16_t* memoryKB);

// 1 when text is one of the 18 keywords of the table (listed or not), without regard to case.
int16_t IsHardwareKeyword(const char* text);
int16_t NetIsHardwareKeyword(const char* text);

// Calls back (keyword, class name, class id, userData) for each listed keyword in table order.
using HardwareKeywordCallback = int16_t (*)(const char* keyword, const char* className, int16_t classId,
                                            void* userData);
int16_t EnumHardwareKeywords(HardwareKeywordCallback callback, void* userData);
int16_t NetEnumHardwareKeywords(HardwareKeywordCallback callback, void* userData);

// 1 when the workstation satisfies the comma-separated list of hardware conditions.
int16_t MatchHardwareList(const char* list);
int16_t NetInHardwareList(const char* list);
