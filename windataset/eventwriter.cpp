// The exported event writer, with the record manager started just for the call.
#include <cstring>

#include "eventwriter/eventwriter.h"
#include "windataset/windataset.h"

namespace windataset {

int16_t WriteVelmoEvent(const char* datasetPath, const char* tag, int16_t level, const char* note,
                        const char* user1, const char* user2) {
    UseWindowsBuild();
    SetEventRecordManager(StartRecordManager, StopRecordManager);
    return ::WriteVelmoEvent(datasetPath, tag, level, note, user1, user2);
}

win::ExportEntry EventWriterExportOf(const char* program) {
    for (const EventWriterExport& e : kEventWriterExports)
        if (program && std::strcmp(e.program, program) == 0)
            return {e.name, e.ordinal, reinterpret_cast<FARPROC>(static_cast<WriteVelmoEventFunction>(WriteVelmoEvent))};
    return {};
}

}  // namespace windataset
