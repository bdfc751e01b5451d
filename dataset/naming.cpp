// Dataset file names.
#include "dataset/naming.h"

#include <cstring>
#include <string>

#include "platform/dos/dos.h"

namespace {

char Base36Digit(int v) { return char(v < 10 ? '0' + v : 'A' + (v - 10)); }

}  // namespace

void FileNumberToBase36(int16_t number, char out[3]) {
    if (number < 0 || number > kLargestFileNumber) {
        out[0] = out[1] = out[2] = '\0';
        return;
    }
    out[0] = Base36Digit(number / 36);
    out[1] = Base36Digit(number % 36);
    out[2] = '\0';
}

int16_t MakeDatasetFileName(const char* datasetPath, char* out, const char* extension, int16_t number) {
    if (!datasetPath || !out) return 0;
    if (number != kDescriptorFile && (number < 0 || number > kLargestFileNumber)) return 0;
    std::string drive, dir, name, ext;
    dos::SplitPath(datasetPath, drive, dir, name, ext);
    if (name.size() > 6) return 0;
    std::string full = drive + dir;
    if (number == kDescriptorFile) {
        full += name + ".DSD";
    } else {
        char digits[3];
        FileNumberToBase36(number, digits);
        name.append(6 - name.size(), '_');
        full += name + digits + "." + (extension ? extension : "");
    }
    if (full.size() >= kDatasetFileNameSize) return 0;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 1;
}
