// The Windows event agent: its string table, its boxes, and WinMain over KRTL,
// the Windows dataset library and the event agent's options.
#include "agents/event/win/keldanw.h"

#include <cstring>
#include <string>

#include "agents/event/eventagent.h"
#include "netlib/krtl/krtl.h"
#include "windataset/windataset.h"

namespace keldanw {
namespace {

constexpr size_t kCaptionSize = 64;   // 63 characters
constexpr size_t kFormatSize = 128;   // 127 characters
constexpr size_t kMessageSize = 128;  // the box's text: 127 characters
constexpr size_t kUsageSize = 2048;

const win::ResourceTable kResources = {
    .strings =
        {
            {kCaption, "Event Agent"},
            {104, "Not Enough Parameters"},
            {105, "Too Many Parameters"},
            {kSyntaxError, "Syntax Error with '%s'"},
            {kMissingArgument, "Missing Required Argument '%s'"},
            {kInvalidValue, "Invalid Value for Argument '%s'"},
            {kUnknownError, "Unkown Error with '%s'"},
            {kNetworkError, "Network Initialization Error!"},
            {kRecordManagerError, "Btrieve Initialization Error!"},
            {301, "Usage: KELDAN -l:level -t:tag -d:dataset -u1:userdata1 -u2:userdata2 -n:note -e\r\n"},
            {302, "\r\n"},
            {303, "Notes:\tl:\t1 to 9\r\n"},
            {304, "\tt:\tevent tag\r\n"},
            {305, "\td:\tdataset name\r\n"},
            {306, "\tu1:\tuser data 1\r\n"},
            {307, "\tu2:\tuser data 2\r\n"},
            {308, "\tn:\tnote\r\n"},
            {309, "\te:\tset ending time\r\n"},
            {311, "%d error during %s on %s"},
            {312, "Btrieve Error"},
        },
};

HINSTANCE g_instance = 0;
krtl::Imports g_krtl;

int Show(const char* text, const char* caption, UINT style) {
    if (g_krtl.ShowMessageBox) return g_krtl.ShowMessageBox(0, text, caption, style);
    return MessageBox(0, text, caption, style);
}

void Caption(char (&caption)[kCaptionSize]) { LoadString(g_instance, kCaption, caption, int(sizeof caption)); }

int16_t ReportOptionErrorBox(int16_t code, const char* text) {
    ErrorBox(code == 1 ? kSyntaxError : code == 2 ? kMissingArgument : code == 3 ? kInvalidValue : kUnknownError, text);
    return 0;
}

void ShowUsage() {
    char text[kUsageSize] = {};
    for (UINT id = kUsageFirst; id <= kUsageLast; ++id) {
        char line[256];
        LoadString(g_instance, id, line, int(sizeof line));
        const size_t used = std::strlen(text);
        CopyText(text + used, sizeof text - used, line);
    }
    char caption[kCaptionSize];
    Caption(caption);
    Show(text, caption, MB_ICONINFORMATION);
}

}  // namespace

const win::ModuleDefinition& Module() {
    static const win::ModuleDefinition m = {"KELDANW", {windataset::EventWriterExportOf("keldanw")}, &kResources};
    return m;
}

void ErrorBox(UINT id, const char* text) {
    char caption[kCaptionSize];
    Caption(caption);
    char format[kFormatSize];
    LoadString(g_instance, id, format, int(sizeof format));
    // The text takes the place of the format's %s; the whole is cut to the message's size.
    std::string message = format;
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, text ? text : "");
    char box[kMessageSize];
    CopyText(box, sizeof box, message);
    Show(box, caption, MB_ICONEXCLAMATION);
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    g_instance = instance;
    if (!krtl::BindKrtl(g_krtl) || !windataset::UseWindowsBuild()) {
        MessageBeep(0);
        return 0;
    }
    if (!g_krtl.NetInit()) {
        ErrorBox(kNetworkError, "");
        MessageBeep(0);
        return 0;
    }
    if (!windataset::StartRecordManager(nullptr, nullptr)) {
        ErrorBox(kRecordManagerError, "");
        MessageBeep(0);
        return 0;
    }
    const bool empty = !commandLine || std::strspn(commandLine, " \t") == std::strlen(commandLine);
    if (empty) ShowUsage();
    else RunEventAgent(win::ProgramArgv() + 1, win::ProgramArgc() - 1, ReportOptionErrorBox, ShowUsage);
    if (!g_krtl.NetEnd()) MessageBeep(0);
    if (!windataset::StopRecordManager()) MessageBeep(0);
    return 0;
}

}  // namespace keldanw
