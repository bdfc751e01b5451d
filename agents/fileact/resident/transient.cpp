// The capture program's start: settings, the resident copy, installation,
// changes to the resident copy and its removal.
#include "agents/fileact/resident/transient.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/dos/dos.h"
#include "platform/resident/resident.h"
#include "platform/workstation/workstation.h"

namespace fileact {
namespace {

// The installation check looks at this many answer entries at most.
constexpr int kAnswerEntries = 7;

// The command tail the program was started with: its arguments joined by blanks.
std::string CommandTail(int argc, char** argv) {
    std::string tail;
    for (int k = 1; k < argc; ++k) {
        if (!argv[k]) break;
        if (k > 1) tail += ' ';
        tail += argv[k];
    }
    return tail;
}

bool DosAtLeast310() {
    int major = 0, minor = 0;
    ws::DosVersion(major, minor);
    return major > 3 || (major == 3 && minor >= 10);
}

}  // namespace

bool FindResidentCopy(uint8_t id) {
    MultiplexEntry entries[kAnswerEntries] = {};
    int count = 0;
    if (!MultiplexInstallationCheck(id, entries, kAnswerEntries, count)) return false;
    if (count > kAnswerEntries) count = kAnswerEntries;
    for (int k = 0; k < count; ++k)
        if (entries[k].program == kProgramNumber) return entries[k].version == kResidentVersion;
    return false;
}

bool PrepareCaptureFile(const char* dosPath) {
    std::string host = dos::HostPath(dosPath ? dosPath : "");
    if (host.empty()) return false;
    int fd = resident::OpenFile(host.c_str());
    if (fd >= 0) {
        resident::CloseFile(fd);  // an existing file stays as it is
        return true;
    }
    if (errno != ENOENT) return false;
    fd = resident::CreateNewFile(host.c_str());
    if (fd < 0) {
        if (errno != EEXIST) return false;
        // Another start created it meanwhile: it is an existing file now.
        fd = resident::OpenFile(host.c_str());
        if (fd < 0) return false;
        resident::CloseFile(fd);
        return true;
    }
    bool written = WriteCaptureHeader(fd, MakeCaptureHeader(dos::LocalTime(dos::Now())));
    if (!resident::CloseFile(fd)) written = false;
    if (!written) resident::RemoveFile(host.c_str());  // never leave a file without its header
    return written;
}

int ApplyResidentSettings(uint8_t id, const TransientOptions& o) {
    if (o.off) {
        if (MultiplexCaptureOff(id) != 0) return PrintTransientMessage(kMsgDisableFailed);
        PrintTransientMessage(kMsgCaptureDisabled);
    } else if (o.on) {
        if (MultiplexCaptureOn(id) != 0) return PrintTransientMessage(kMsgEnableFailed);
        PrintTransientMessage(kMsgCaptureEnabled);
    }
    if (o.sizeGiven) {
        MultiplexSetSizeLimit(id, o.sizeLimit);
        PrintTransientMessage(kMsgSizeSet);
    }
    if (o.includeGiven || o.excludeGiven) {
        char masks[kMaskSlots][11];
        for (int k = 0; k < o.includeCount; ++k) std::memcpy(masks[k], o.include[k], 11);
        for (int k = 0; k < o.excludeCount; ++k) std::memcpy(masks[o.includeCount + k], o.exclude[k], 11);
        MultiplexSetMasks(id, o.includeCount, o.excludeCount, masks);
        if (o.includeCount) PrintTransientMessage(kMsgIncludeSet);
        if (o.excludeCount) PrintTransientMessage(kMsgExcludeSet);
    }
    return 0;
}

int TransientMain(int argc, char** argv) {
    const std::string self = dos::OwnProgramPath(argc > 0 ? argv[0] : nullptr);
    // File locking always exists here, so the SHARE test always passes.
    const bool netware = NetWareShellPresent();

    TransientSettings settings;
    ReadEnvironmentSettings(settings);
    ReadKuvIniSettings(settings);
    const uint8_t id = settings.multiplexId;
    const bool resident = FindResidentCopy(id);

    PrintTransientMessage(kMsgBanner);

    TransientOptions o;
    ParseTransientCommandLine(CommandTail(argc, argv), o);
    for (int k = 0; k < o.messageCount; ++k) PrintTransientMessage(o.messages[k]);
    if (o.stop) return PrintTransientMessage(o.stop, self.c_str());
    if (o.fileGiven) SetCaptureFileName(settings, o.file);

    // A runtime directory or state file that others could have made or may
    // read is never used.
    const std::string refused = ResidentStateRefusal(id);
    if (!refused.empty()) return PrintTransientMessage(kMsgStateRefused, refused.c_str());

    if (o.remove) {
        if (!resident) return PrintTransientMessage(kMsgNotInMemory);
        MultiplexCaptureOff(id);
        if (MultiplexRemove(id) != 0) return PrintTransientMessage(kMsgCannotRemove);
        return PrintTransientMessage(kMsgRemoved);
    }

    if (!o.resident) return resident ? ApplyResidentSettings(id, o) : 0;

    if (!DosAtLeast310()) return PrintTransientMessage(kMsgDosVersion);
    if (resident) return PrintTransientMessage(kMsgAlreadyInstalled);
    if (settings.captureFileTooLong || !PrepareCaptureFile(settings.captureFile))
        return PrintTransientMessage(kMsgCannotOpenFile);

    ResidentSettings rs{};
    std::memcpy(rs.captureFile, settings.captureFile, sizeof rs.captureFile);
    rs.sizeLimit = settings.sizeLimit;
    rs.netwarePresent = netware;
    if (!InstallResident(id, rs))
        return PrintTransientMessage(FindResidentCopy(id) ? kMsgAlreadyInstalled : kMsgCannotInstall);

    int rc = ApplyResidentSettings(id, o);
    if (!PreloadLibraryLoaded())
        PrintTransientMessage(kMsgLoadLibrary, PreloadLibraryPath(self.c_str()).c_str());
    return rc;
}

}  // namespace fileact
