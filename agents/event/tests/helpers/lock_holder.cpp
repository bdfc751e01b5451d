// Test helper: opens file 21 of the dataset given, reads its first record with
// a lock, says "locked", and keeps the lock until its standard input closes.
#include <cstdio>
#include <unistd.h>

#include "eventwriter/eventwriter.h"
#include "dataset/dataset.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    uint8_t pos[128] = {};
    if (!OpenDatasetFile(pos, argv[1], EventFileNumber)) return 3;
    EventRecord record;
    uint16_t length = sizeof record;
    uint8_t key[256] = {};
    if (BTRV(12 + 100, pos, &record, &length, key, 0) != 0) return 4;  // get first, locked
    std::puts("locked");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
