#pragma once
// Metering notices: events in the dataset's event file (21) for a start
// refused because a program file no longer matches its signature, and for a
// start of a program that is not metered. Whether each is posted, and at which
// level, is read at every call from the switch file beside the dataset, which
// only an administration tool writes.
#include <cstddef>
#include <cstdint>

// Notice kinds.
constexpr int16_t kNoticeSignature = 2;  // "METER_VIRUS"
constexpr int16_t kNoticeUnmetered = 3;  // "METER_NONSECURE"

#pragma pack(push, 1)
// The switch file: twelve bytes, little-endian.
struct EventSwitchFile {
    int16_t reservedSwitch;
    int16_t signatureOn;     // non-zero: post kNoticeSignature
    int16_t unmeteredOn;     // non-zero: post kNoticeUnmetered
    int16_t reservedLevel;
    int16_t signatureLevel;
    int16_t unmeteredLevel;
};
#pragma pack(pop)
static_assert(sizeof(EventSwitchFile) == 12);

// The switch file's name: the dataset path with everything from the first '.'
// after its last '\' (or '/') replaced by "TL.EVT", or "TL.EVT" appended when
// the file name has no '.': X:\D\MTR.DSD has X:\D\MTRTL.EVT. Returns 1, or 0
// with out emptied when it does not fit (size bytes).
int16_t EventSwitchFileName(const char* datasetPath, char* out, size_t size);
// The switch file's contents; a file that cannot be opened (or is shorter)
// reads as zero bytes: every notice off.
void ReadEventSwitchFile(const char* datasetPath, EventSwitchFile& out);

// Posts the notice of this kind when its switch is on, with the switch file's
// level: the event's user field 1 is second, user field 2 first. Nothing
// happens for an unknown kind or a switch that is off. 1 when an event was
// written.
int16_t PostMeterEvent(const char* datasetPath, int16_t kind, const char* first, const char* second);
