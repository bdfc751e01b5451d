// KUVMISC's dataset path check, program settings and dataset file selection.
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "netlib/netlib.h"
#include "platform/dos/dos.h"

namespace {

constexpr size_t kPathSize = 128;
constexpr const char* kSettings = "KUVMISC.INI";


}  // namespace

int16_t CheckDatasetPath(const char* path) {
    if (!path) return 0;
    const size_t n = strnlen(path, kPathSize);
    if (n == 0 || n >= kPathSize) return 0;
    return dos::IsReadableFile(path) ? 1 : 0;
}

int16_t GetProgramSetting(const char* section, const char* key, const char* def, char* buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    const int n = GetPrivateProfileString(section, key, "", buffer, size, kSettings);
    if (n > 0) return int16_t(n);
    CopyText(buffer, size_t(size), def ? def : "");
    return 0;
}

int16_t BrowseDataset(HWND owner, const char* title, const char* filter, char* path, DatasetValidator validator) {
    if (!path) return 0;
    // The filter's parts, separated by '|', become the dialog's NUL-separated pairs.
    std::string pairs = filter ? std::string(filter, strnlen(filter, 256)) : "";
    for (char& c : pairs)
        if (c == '|') c = '\0';
    pairs.append(2, '\0');
    std::string defExt;
    if (filter) {
        std::string f(filter, strnlen(filter, 256));
        size_t bar = f.find('|');
        size_t dot = bar == std::string::npos ? std::string::npos : f.find('.', bar);
        if (dot != std::string::npos) defExt = f.substr(dot + 1, f.find_first_of("|;", dot) - dot - 1);
        if (defExt.find_first_of("*?") != std::string::npos) defExt.clear();
    }
    std::string current(path, strnlen(path, kPathSize - 1));
    for (;;) {
        char file[kPathSize];
        char dir[kPathSize] = "";
        CopyText(file, sizeof file, current);
        std::string d, directory, name, ext;
        dos::SplitPath(current, d, directory, name, ext);
        if (!(d + directory).empty()) {
            CopyText(dir, sizeof dir, d + directory);
            CopyText(file, sizeof file, name + ext);
        }
        OPENFILENAME ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = pairs.c_str();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = dir[0] ? dir : nullptr;
        ofn.lpstrTitle = title;
        ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        if (!GetOpenFileName(&ofn)) return 0;
        if (!validator || validator(file, nullptr)) {
            CopyText(path, kPathSize, file);
            return 1;
        }
        const std::string text = "'" + std::string(file) + "' is not a valid dataset.";
        MessageBox(owner, text.c_str(), title ? title : "", MB_OK | MB_ICONEXCLAMATION);
        current = file;
    }
}
