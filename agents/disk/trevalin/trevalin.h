#pragma once
// trevalin, the disk agent: scans server volumes into a dataset's volume,
// directory and owner files and posts threshold events, with a selection
// dialog for what the command line leaves out and a status dialog while it
// scans.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "agents/disk/trevalin/disk.h"
#include "agents/disk/trevalin/records.h"
#include "netlib/krtl/krtl.h"
#include "platform/win/win.h"

namespace trevalin {

// ---- Dataset descriptors ----------------------------------------------------------------
// The descriptor: 03h 'V' 'L' 01h, a zero word, the first entry's offset
// (10 in a new file), then entries of type, length and data back to back.
constexpr uint8_t kDescriptorSignature[4] = {0x03, 'V', 'L', 0x01};
constexpr size_t kDescriptorHeaderSize = 10;
int16_t CreateDatasetDescriptor(const char* path);
// The handle, or -1 (missing, held open elsewhere, short, or not a descriptor).
int OpenDatasetDescriptor(const char* path);
int16_t CloseDatasetDescriptor(int handle);
// A new movable global block of type, length and data; 0 at the end.
HGLOBAL ReadDescriptorEntry(int handle);
int16_t WriteDescriptorEntry(int handle, int16_t type, uint16_t length, const void* data);
using DescriptorCallback = int16_t (*)(const uint8_t* entry, uintptr_t user);
int16_t ForEachDescriptorEntry(int handle, DescriptorCallback callback, uintptr_t user);
// 1 when the path passes CheckDatasetPath and its descriptor holds a text
// entry; the last text entry goes into text (size bytes, cut) when one is given.
int16_t IsValidDataset(const char* path, char* text, size_t size = 0);
// The validator form of BrowseDataset and the selection dialog: no text wanted.
int16_t IsValidDatasetPath(const char* path, char* text);

// ---- The program's state ------------------------------------------------------------------
constexpr size_t kDatasetSize = 255;
constexpr size_t kVolumeEntries = 100;  // 99 volumes and the end mark
constexpr size_t kVolumeEntrySize = 60;  // 59 characters and a NUL
struct ProgramState {
    HINSTANCE instance = 0;
    char dataset[kDatasetSize] = {};
    char volumes[kVolumeEntries][kVolumeEntrySize] = {};
    int16_t ownerDetection = 1;
    int16_t batch = 0;
    int16_t help = 0;
    int16_t cancel = 0;
    HWND status = 0;
    class ProgressBar* progress = nullptr;
};
ProgramState& State();
// The program's KRTL imports, bound on first use.
krtl::Imports& Net();
void ResetState();

// Adds a volume entry (upper case, cut to 59 characters); 0 when 99 are held.
int16_t AddVolumeEntry(const char* text);
size_t VolumeCount();

// ---- Progress bar and status dialog ----------------------------------------------------------
constexpr UINT kSetRange = WM_USER + 1;
constexpr UINT kSetPosition = WM_USER + 2;
constexpr UINT kStep = WM_USER + 3;

class ProgressBar {
public:
    ProgressBar(HINSTANCE instance, int16_t controlId);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Attach(HWND dialog);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Through the control when one is attached, else on the object alone.
    void SetRange(uint32_t range);
    void SetPosition(uint32_t position);
    void Step(uint32_t step);
    uint32_t Percent();
    uint32_t Range() const { return range_; }
    uint32_t Position() const { return position_; }
    HWND Control() const { return control_; }
    COLORREF BarColour() const { return bar_; }
    int Repaints() const { return repaints_; }
    // The split of the bar over an inner area from left to right.
    static int Split(uint32_t position, uint32_t range, int right);
    static uint32_t PercentOf(uint32_t position, uint32_t range);

private:
    void Clamp();
    void Repaint();
    void Paint(HWND hwnd);
    HINSTANCE instance_;
    HWND dialog_ = 0;
    HWND control_ = 0;
    COLORREF bar_;
    COLORREF back_ = RGB(255, 255, 255);
    uint32_t range_ = 100;
    uint32_t position_ = 0;
    int16_t id_;
    int repaints_ = 0;
};
void AttachProgressBar(ProgressBar* bar, HWND dialog);

BOOL StatusDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void AddVolume(HWND dialog, const char* text);
void MarkVolumeScanned(HWND dialog, const char* volume, const char* text);

// ---- Selection dialog ----------------------------------------------------------------------
int16_t SelectVolumes();
int16_t SERVERCALLBACK(const char* name, const char* reserved, int16_t kind, void* user);
int16_t VOLUMECALLBACK(const char* name, const char* reserved, int16_t kind, void* user);

// ---- The scan ----------------------------------------------------------------------------------
class VolumeScan : public RecordCache {
public:
    VolumeScan(const char* dataset, ProgressBar* progress, int16_t ownerDetection, int16_t capacity = 5);
    ~VolumeScan() override;
    int16_t Store(CachedRecord& record) override;
    int16_t Load(CachedRecord& record) override;

    void ScanVolume(const char* drive, const char* server, const char* volume);
    void ScanDirectory(const VolumeRecord& volume, uint32_t ownerId, const std::string& path, int32_t time);

    const char* Dataset() const { return dataset_; }
    int32_t ScanTime() const { return scanTime_; }
    VolumeFile& Volumes() { return *volumeFile_; }
    OwnerCache& Owners() { return *owners_; }
    DirectoryCache& Directories() { return *directories_; }
    uint32_t DirectoriesWalked() const { return directories_n_; }
    uint32_t FilesCounted() const { return files_; }
    uint32_t Blocks() const { return blocks_; }

private:
    // Puts the walk's directory records into the directory cache beside the
    // walk, in the walk's order; Drain waits until it has put every one.
    class DirectoryWriter;
    void PutDirectory(CachedDirectory& dir);
    void Drain();
    void FinalFlush();
    void Walk(const VolumeRecord& volume, uint32_t ownerId, const std::string& path, int32_t time,
              const std::string& host);
    void Show(int id, const char* text);
    void OwnerOf(const std::string& path, char (&owner)[128]);
    char dataset_[kDatasetSize] = {};
    VolumeFile* volumeFile_;
    OwnerCache* owners_;
    DirectoryCache* directories_;
    int32_t scanTime_;
    uint32_t directories_n_ = 0;
    uint32_t files_ = 0;
    uint32_t blocks_ = 0;
    int16_t ownerDetection_;
    ProgressBar* progress_;
    char groups_[128] = {};
    std::unique_ptr<DirectoryWriter> writer_;
};
// 1 when the user cancelled; else dispatches what waits and answers 0.
int16_t PumpMessages();
// Tests: a function called at the start of every pump (nullptr: none).
void SetPumpHook(void (*hook)());
// The DOS date and time as a local time in seconds since 1970 (no daylight-saving time).
int32_t DosTimeToSeconds(uint16_t date, uint16_t time);

// ---- Threshold events -------------------------------------------------------------------------
void GenerateThresholdEvents(VolumeScan& scan);
// How events are posted; the program's writer by default.
using EventPoster = int16_t (*)(const char* dataset, const char* tag, int16_t level, const char* note,
                                const char* user1, const char* user2);
void SetEventPoster(EventPoster poster);

// ---- The program ------------------------------------------------------------------------------
const win::ModuleDefinition& Module();
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
int16_t FindDriveForVolume(char* drive, const char* volume);
// Scans every volume of the list, each through a drive found and mapped for it.
void ScanListedVolumes(VolumeScan& scan);
// The option handlers and the error report.
int16_t OptionHelp(const char* value);
int16_t OptionDataset(const char* value);
int16_t OptionNoOwner(const char* value);
int16_t OptionBatch(const char* value);
int16_t OptionVolumes(const char* value);
int16_t ReportOptionError(int16_t code, const char* text);
bool IsYesValue(const char* value);

}  // namespace trevalin
