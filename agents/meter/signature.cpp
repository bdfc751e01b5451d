// The signature check of program files: the checksum of a file, and the
// comparison of a program's files with their stored signatures.
#include <cstring>

#include "agents/meter/checksum.h"
#include "agents/meter/meter.h"
#include "platform/dos/dos.h"

int16_t CompareScanTemplate(void* record, uintptr_t) {
    const ScanTemplateRecord& scan = *static_cast<const ScanTemplateRecord*>(record);
    // Paths are used in 64-byte buffers: one that does not fit cannot match.
    char path[64];
    if (::strnlen(scan.path, sizeof scan.path) >= sizeof path) {
        gMeter.changed = 1;
        return 0;
    }
    CopyString(path, scan.path, sizeof path);

    int handle = dos::OpenRead(path);
    if (handle < 0) {
        gMeter.changed = 1;
        return 0;
    }
    uint16_t time = 0, date = 0;
    bool stamped = dos::GetFileDateTime(handle, time, date);
    long size = dos::SeekEnd(handle);
    dos::Close(handle);
    uint16_t checksum = FileChecksum(path);

    bool same = stamped && size >= 0 && uint32_t(size) == scan.size && checksum == scan.checksum &&
                (time & 0x1F) == (scan.time & 0x1F) && ((time >> 5) & 0x3F) == ((scan.time >> 5) & 0x3F) &&
                (time >> 11) == (scan.time >> 11) && (date & 0x1F) == (scan.date & 0x1F) &&
                ((date >> 5) & 0x0F) == ((scan.date >> 5) & 0x0F) && (date >> 9) == (scan.date >> 9);
    if (!same) {
        gMeter.changed = 1;
        return 0;
    }
    return 1;
}

uint16_t FileChecksum(const char* path) {
    int handle = dos::OpenRead(path ? path : "");
    if (handle < 0) return kChecksumNoFile;
    uint8_t block[kChecksumBlock];
    uint8_t sum = 0;
    unsigned weight = kChecksumWeightStart;
    int got;
    while ((got = dos::Read(handle, block, sizeof block)) > 0) {
        for (int i = 0; i < got; ++i) {
            sum = uint8_t(sum + block[i]);
            if (unsigned(i) % kChecksumSpacing == 0) {
                sum = uint8_t(sum * (weight & 0xFF));
                weight += kChecksumWeightStep;
            }
        }
    }
    dos::Close(handle);
    return sum;
}
