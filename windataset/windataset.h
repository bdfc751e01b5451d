#pragma once
// The Windows build of the dataset library: the option parser, the naming
// rule, the file layer and the file pairs of the DOS library, with the
// record-manager call going to WBTRCALL ordinal 1 and the kuv.ini readings
// going through the platform's profile calls; the Windows record-manager start
// and stop; and the exported event writer.
#include <cstdint>

#include "platform/win/win.h"

namespace windataset {

// Makes this program's dataset library the Windows build (again and again
// harmless): the call, the option parser's kuv.ini (the one found in the
// current directory or along PATH, else "kuv.ini" of the Windows directory)
// and the file layer's [btrieve] mode (always the Windows directory's kuv.ini).
// False when WBTRCALL cannot be bound.
bool UseWindowsBuild();

// The record-manager call: its six arguments go straight to WBTRCALL ordinal
// 1 with the key length 255.
int16_t BTRV(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength, void* keyBuffer,
             int8_t keyNumber);

// WBTRCALL ordinals 3, 5 and 4; the library's result (0 when it runs, or stopped).
int16_t InitBtrieveEngine(const char* options);
int16_t InitBtrieveRequester(const char* options);
int16_t StopBtrieveEngine();

// Starts the engine, or the requester when [btrieve] mode of the Windows
// directory's kuv.ini is "server" (any case). With no options given, an empty
// or missing WIN.INI [btrieve] options is first written as "/m:48 /p:4096 /u:4"
// (the library reads WIN.INI itself). The program path is not used. 1 when the
// record manager runs, else 0.
int16_t StartRecordManager(const char* options, const char* programPath);
// 1 when the library reports the record manager stopped, else 0. As the DOS
// loader's stop, the library's ends the program's use of it and stops only a
// server or requester that the program's start started, once no other program
// uses it; one that answered already keeps running.
int16_t StopRecordManager();
int16_t StartRecordManagerAlias(const char* options, const char* programPath);
int16_t StopRecordManagerAlias();

// The exported event writer: a new event in file 21, with the record manager
// started for the call and stopped after it. 1 when the event was written.
int16_t WriteVelmoEvent(const char* datasetPath, const char* tag, int16_t level, const char* note,
                        const char* user1, const char* user2);
using WriteVelmoEventFunction = int16_t (*)(const char*, const char*, int16_t, const char*, const char*,
                                            const char*);

// The name and ordinal under which each program exports the writer.
struct EventWriterExport {
    const char* program;
    const char* name;
    uint16_t ordinal;
};
inline constexpr EventWriterExport kEventWriterExports[] = {
    {"talvorwn", "_WriteVelmoEvent", 4},
    {"morusk", "_WriteVelmoEvent", 1},
    {"trevalin", "_WRITEVELMOEVENT", 3},
    {"keldanw", "_WRITEVELMOEVENT", 1},
};
// The export entry of the program's module (no entry for a program not listed).
win::ExportEntry EventWriterExportOf(const char* program);

}  // namespace windataset
