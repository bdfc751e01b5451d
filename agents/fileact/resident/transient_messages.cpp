// The capture program's message table and usage box.
#include <cstdio>
#include <cstring>

#include "agents/fileact/resident/transient.h"
#include "agents/dosui/dosui.h"
#include "platform/dos/dos.h"

namespace fileact {
namespace {

constexpr const char kTitle[] = "Velmo File Agent - TSR";
constexpr const char kVersion[] = "v5.0a";
constexpr const char kBannerText[] = "Velmo File Agent - TSR v5.0a, ";

constexpr TransientMessage kMessages[] = {
    {kMsgDosVersion, "Error (pelutsr): Must have DOS 3.10 or above.", false, true, 2},
    {kMsgCaptureEnabled, "Message (pelutsr): Data capture enabled.", false, true, -1},
    {kMsgCaptureDisabled, "Message (pelutsr): Data capture disabled.", false, true, -1},
    {kMsgAlreadyInstalled, "Error (pelutsr): PeluTSR already installed.", false, true, 5},
    {kMsgRemoved, "Message (pelutsr): PeluTSR removed from memory.", false, true, 6},
    {kMsgNotInMemory, "Error (pelutsr): PeluTSR not in memory.", false, true, 7},
    {kMsgCannotRemove,
     "Error (pelutsr): Cannot remove from memory.\r\n"
     "                  PeluTSR must be the last resident program.",
     false, true, 8},
    {kMsgUnknownOption, "Error (pelutsr): Command line option unknown.", false, true, 2},
    {kMsgUsage, nullptr, true, true, 2},
    {kMsgBanner, kBannerText, true, true, -1},  // the maker's notice follows the text
    {kMsgGoingResident, "-r going resident", false, true, -1},
    {kMsgCannotOpenFile, "unable to open data file", false, true, 17},
    {kMsgIncludeSet, "-i: include mask(s) set", false, true, -1},
    {kMsgExcludeSet, "-e: exclude mask(s) set", false, true, -1},
    {kMsgReadingDefaults, "reading defaults from ", true, false, -1},  // the path and "\r\n" follow
    {kMsgShareMissing, "Error (pelutsr): SHARE.EXE must be loaded before loading PELUTSR", true, false, 21},
    {kMsgInvalidSize, "Error (pelutsr): Invalid capture file size specification", true, false, 2},
    {kMsgSizeSet, "-s: capture file size set", false, true, -1},
    {kMsgFileSet, "-f: capture file path/name set", false, true, -1},
    {kMsgEnableFailed, "Error (pelutsr): Data capture not enabled: capture file missing or locked.", false,
     true, 26},
    {kMsgDisableFailed, "Error (pelutsr): Data capture not disabled: capture file missing or locked.", false,
     true, 27},
    {kMsgCannotInstall, "Error (pelutsr): Cannot create the resident state.", false, true, 28},
    {kMsgLoadLibrary, nullptr, false, true, -1},  // names the preload library (arg: its path)
    // The runtime directory or the state file is not the user's own (arg: which and why).
    {kMsgStateRefused, "Error (pelutsr): Cannot use the resident state: ", false, true, 28},
};

constexpr int kInner = 77;  // characters between the vertical borders

std::string Padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A body line: one blank, the text, blanks up to the inner width.
std::string BodyLine(const std::string& text) { return "\xB3" + Padded(" " + text, kInner) + "\xB3"; }

std::string Rule(char left, char right) { return left + std::string(kInner, '\xC4') + right; }

}  // namespace

const TransientMessage* FindTransientMessage(int number) {
    for (const TransientMessage& m : kMessages)
        if (m.number == number) return &m;
    return nullptr;
}

std::string TransientUsageBox(const char* programPath) {
    std::string date(10, ' '), time(8, ' ');
    dos::FindData entry;
    if (programPath && *programPath && dos::FindFirst(programPath, entry)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", unsigned((entry.date >> 5) & 0x0F),
                      unsigned(entry.date & 0x1F), unsigned((entry.date >> 9) + 1980));
        date = buf;
        std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(entry.time >> 11),
                      unsigned((entry.time >> 5) & 0x3F), unsigned((entry.time & 0x1F) * 2));
        time = buf;
    }
    const std::string title = " " + Padded(kTitle, 46) + Padded(kVersion, 10) + date + " " + time + " ";
    // The check mark (code page 437 FBh) under the middle of "Req", File= under "KUV.INI".
    const std::string fileLine = Padded("-F:      Filename of binary file. Specify complete path", 60) +
                                 "\xFB" + "   File=";
    const std::string lines[] = {
        Rule('\xDA', '\xBF'),
        "\xB3" + Padded(title, kInner) + "\xB3",
        Rule('\xC3', '\xB4'),
        BodyLine("VPELUTSR -R -On -Off -F:filename -S:nnn -I:includefiles -E:excludefiles"),
        Rule('\xC3', '\xB4'),
        BodyLine("Option        Description                                  Req  KUV.INI"),
        BodyLine(""),
        BodyLine("-R       Make TSR resident and return to DOS prompt."),
        BodyLine("-On      Enable file activity data collection."),
        BodyLine("-Off     Disable file activity data collection."),
        BodyLine(fileLine),
        BodyLine("         and filename."),
        BodyLine("-S:      Maximum size for the the binary file in K."),
        BodyLine("-I:      List of files by specification to include in audit."),
        BodyLine("-E:      List of files by specification to exclude from audit."),
        BodyLine(""),
        BodyLine(""),
        BodyLine(""),
        BodyLine(""),
        BodyLine("Note: For examples, please consult the Velmo KUV Agent Toolkit manual."),
        Rule('\xC3', '\xB4'),
        BodyLine(kMakerNotice),
        Rule('\xC0', '\xD9'),
    };
    std::string out = "\r\n";
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

std::string TransientMessageText(int number, const char* arg) {
    const TransientMessage* m = FindTransientMessage(number);
    if (!m) return "";
    if (number == kMsgUsage) return TransientUsageBox(arg);
    std::string out = m->crlfBefore ? "\r\n" : "";
    if (number == kMsgLoadLibrary) {
        out += "Message (pelutsr): Start programs with LD_PRELOAD=";
        out += arg && *arg ? arg : PreloadLibraryName();
        out += " in their environment to capture their file activity.";
    } else {
        out += m->text;
    }
    if (number == kMsgBanner) out += kMakerNotice;
    if (number == kMsgStateRefused) out += arg ? arg : "";
    if (number == kMsgReadingDefaults) {
        out += arg ? arg : "";
        out += "\r\n";
    }
    if (m->crlfAfter) out += "\r\n";
    return out;
}

int PrintTransientMessage(int number, const char* arg) {
    std::string text = TransientMessageText(number, arg);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    const TransientMessage* m = FindTransientMessage(number);
    return m ? m->exitCode : -1;
}

}  // namespace fileact
