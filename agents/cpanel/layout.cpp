// Layout files: private-profile files of sections "Item0", "Item1", ... that
// name, retitle, re-icon, protect and assign the loaded applets' items.
//
// A load that fails undoes what it applied: the table, LayoutPath and
// LayoutName are as they were. A save writes a new file beside the old one and
// puts it in the old one's place only when every write succeeded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"
#include "platform/dos/dos.h"

namespace cpanel {

HICON (*LibraryIconLoader)(HINSTANCE, const char*, const char*, const char*) = nullptr;

namespace {

struct Key {
    const char* name;
    int limit;
};

template <size_t N>
void Read(const char* section, const char* key, char (&out)[N], int limit, const char* path) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, "", buf, limit < int(sizeof buf) ? limit : int(sizeof buf), path);
    CopyField(out, N, buf);
}

void ReadText(const char* section, const char* key, std::string& out, int limit, const char* path) {
    char buf[256] = {};
    GetPrivateProfileString(section, key, "", buf, limit < int(sizeof buf) ? limit : int(sizeof buf), path);
    out = buf;
}

void FormatBox(HWND owner, UINT textId, UINT captionId, const std::string& path, UINT style) {
    const char* format = LoadText(textId);
    const char* caption = LoadText(captionId);
    std::string text = format ? format : "";
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    MessageBox(owner, text.c_str(), caption ? caption : "", style);
}

std::string JoinSystemFile(const char* file) {
    char dir[80] = {};
    GetSystemDirectory(dir, sizeof dir);
    std::string s = dir;
    if (s.empty() || s.back() != '\\') s += '\\';
    return s + file;
}

HICON LoadIconOf(const std::string& file, const ItemRecord& r, HICON& last, bool& fromExtract) {
    if (r.IconFolder[0]) {
        fromExtract = false;
        last = LibraryIconLoader ? LibraryIconLoader(ProgramInstanceHandle, file.c_str(), r.IconFolder, r.IconName) : 0;
    } else {
        fromExtract = true;
        last = ExtractIcon(ProgramInstanceHandle, file.c_str(), UINT(uint16_t(r.IconNumber)));
    }
    return last;
}

}  // namespace

int LoadLayout(HWND owner, const char* pathText) {
    const std::string path = pathText ? pathText : "";
    // What the load may change, to put back when it fails.
    ItemRecord before[kMaxItems];
    std::memcpy(static_cast<void*>(before), ItemTable, sizeof before);
    const uint32_t count = ItemCount < uint32_t(kMaxItems) ? ItemCount : uint32_t(kMaxItems);
    std::vector<HICON> loadedIcons;

    bool failed = false;
    if (path.size() >= sizeof LayoutPath) {
        PathFits(owner, path, sizeof LayoutPath, 0, 0);
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) ItemTable[i].SeenInLoad = 0;
    bool currentSet = false;
    for (int n = 0;; ++n) {
        const std::string section = "Item" + std::to_string(n);
        const char* s = section.c_str();
        ItemRecord read;
        Read(s, "ItemName", read.ItemName, 32, path.c_str());
        if (!read.ItemName[0]) {
            if (n == 0) {
                MessageBoxFromIds(ProgramInstanceHandle, owner, 3410, 3420, MB_OK | MB_ICONEXCLAMATION);
                failed = true;
            }
            break;
        }
        Read(s, "ItemInfo", read.ItemInfo, 64, path.c_str());
        Read(s, "AppletPath", read.AppletPath, 80, path.c_str());
        Read(s, "AppletFileName", read.AppletFileName, 13, path.c_str());
        Read(s, "IconPath", read.IconPath, 80, path.c_str());
        Read(s, "IconFileName", read.IconFileName, 13, path.c_str());
        Read(s, "IconFolder", read.IconFolder, 32, path.c_str());
        Read(s, "IconName", read.IconName, 32, path.c_str());
        std::string number;
        ReadText(s, "IconNumber", number, 5, path.c_str());
        read.IconNumber = int16_t(std::atoi(number.c_str()));
        std::string password;
        ReadText(s, "Password", password, int(kPasswordFieldSize), path.c_str());
        Read(s, "AssignToUser", read.AssignToUser, 64, path.c_str());
        Read(s, "AssignToGroup", read.AssignToGroup, 64, path.c_str());
        Read(s, "AssignToStation", read.AssignToStation, 64, path.c_str());
        Read(s, "AssignToHardware", read.AssignToHardware, 64, path.c_str());
        Read(s, "AssignToNetwork", read.AssignToNetwork, 64, path.c_str());
        Read(s, "AssignToFile", read.AssignToFile, 64, path.c_str());
        Read(s, "AssignToDir", read.AssignToDir, 64, path.c_str());
        Read(s, "AssignToContext", read.AssignToContext, 64, path.c_str());
        Read(s, "OriginalName", read.OriginalName, 32, path.c_str());
        if (!read.OriginalName[0]) {
            MessageBoxFromIds(ProgramInstanceHandle, owner, 3240, 3250, MB_OK | MB_ICONSTOP);
            failed = true;
            break;
        }
        Read(s, "HelpFile", read.HelpFile, 128, path.c_str());
        std::string context;
        ReadText(s, "HelpContext", context, 33, path.c_str());
        read.HelpContext = int32_t(std::strtol(context.c_str(), nullptr, 10));

        int index = -1;
        for (uint32_t i = 0; i < count && index < 0; ++i)
            if (SameText(ItemTable[i].OriginalName, read.OriginalName)) index = int(i);
        if (index < 0) {
            MessageBoxFromIds(ProgramInstanceHandle, owner, 3240, 3250, MB_OK | MB_ICONSTOP);
            failed = true;
            break;
        }
        ItemRecord& r = ItemTable[index];
        SetField(r.ItemName, read.ItemName);
        SetField(r.ItemInfo, read.ItemInfo);
        SetField(r.HelpFile, read.HelpFile);
        r.HelpContext = read.HelpContext;
        SetField(r.AppletPath, read.AppletPath);
        SetField(r.AppletFileName, read.AppletFileName);
        SetField(r.IconPath, read.IconPath);
        SetField(r.IconFileName, read.IconFileName);
        SetField(r.IconFolder, read.IconFolder);
        SetField(r.IconName, read.IconName);
        r.IconNumber = read.IconNumber;

        const std::string iconFile = std::string(r.IconPath) + r.IconFileName;
        HICON last = 0;
        bool fromExtract = true;
        HICON icon = LoadIconOf(iconFile, r, last, fromExtract);
        if (icon <= 1 && fromExtract) {
            const std::string name = r.IconFileName;
            const size_t dot = name.find_last_of('.');
            if (dot != std::string::npos && SameText(name.c_str() + dot, ".CPL")) {
                last = ExtractIcon(ProgramInstanceHandle, JoinSystemFile(r.AppletFileName).c_str(),
                                   UINT(uint16_t(r.IconNumber)));
                icon = last;
            }
        }
        if (icon <= 1) {
            MessageBoxFromIds(ProgramInstanceHandle, owner, last == 0 ? 3290 : 3310, 3300, MB_OK | MB_ICONSTOP);
            failed = true;
            break;
        }
        r.Icon = icon;
        loadedIcons.push_back(icon);
        SetField(r.Password, StoredPassword(password.c_str()).c_str());
        SetField(r.AssignToUser, read.AssignToUser);
        SetField(r.AssignToGroup, read.AssignToGroup);
        SetField(r.AssignToStation, read.AssignToStation);
        SetField(r.AssignToHardware, read.AssignToHardware);
        SetField(r.AssignToNetwork, read.AssignToNetwork);
        SetField(r.AssignToContext, read.AssignToContext);
        SetField(r.AssignToFile, read.AssignToFile);
        SetField(r.AssignToDir, read.AssignToDir);
        r.Changed = 1;
        r.Shown = EvaluateItemLists(r) ? 1 : 0;
        r.InLayout = 1;
        r.Saved = 1;
        r.SeenInLoad = 1;
        if (r.Shown && !currentSet) {
            r.Current = 1;
            currentSet = true;
        }
    }
    if (failed) {
        FormatBox(owner, 3320, 3330, path, MB_OK | MB_ICONSTOP);
        // Undo: the items as they were; the icons this load made go.
        for (HICON icon : loadedIcons) {
            bool kept = false;
            for (const ItemRecord& r : before) kept = kept || r.Icon == icon || r.AppletIcon == icon;
            if (!kept) DestroyIcon(icon);
        }
        std::memcpy(static_cast<void*>(ItemTable), before, sizeof before);
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ItemRecord& r = ItemTable[i];
        if (!r.SeenInLoad) r.MarkedForAdd = r.Saved = r.InLayout = 0;
    }
    SetField(LayoutPath, path.c_str());
    SetField(LayoutName, FileNamePart(path).c_str());
    return 0;
}

int SaveLayout(HWND owner, const char* pathText) {
    const std::string path = pathText ? pathText : "";
    if (path.empty() || path.size() >= sizeof LayoutPath) {
        PathFits(owner, path, sizeof LayoutPath, 0, 0);
        return 1;
    }
    const std::string temp = path + ".$$$";
    dos::RemoveFile(temp);
    bool ok = true;
    auto write = [&](const char* section, const char* key, const char* value) {
        if (ok && !WritePrivateProfileString(section, key, value, temp.c_str())) ok = false;
    };
    int k = 0;
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems) && ok; ++i) {
        const ItemRecord& r = ItemTable[i];
        if (!r.InLayout) continue;
        const std::string section = "Item" + std::to_string(k++);
        const char* s = section.c_str();
        write(s, "ItemName", r.ItemName);
        write(s, "ItemInfo", r.ItemInfo);
        write(s, "AppletPath", r.AppletPath);
        write(s, "AppletFileName", r.AppletFileName);
        write(s, "IconPath", r.IconPath);
        write(s, "IconFileName", r.IconFileName);
        if (r.IconFolder[0]) write(s, "IconFolder", r.IconFolder);
        if (r.IconName[0]) write(s, "IconName", r.IconName);
        write(s, "IconNumber", std::to_string(r.IconNumber).c_str());
        if (r.Password[0]) write(s, "Password", StoredPassword(r.Password).c_str());
        const std::pair<const char*, const char*> lists[] = {
            {"AssignToUser", r.AssignToUser},         {"AssignToGroup", r.AssignToGroup},
            {"AssignToStation", r.AssignToStation},   {"AssignToHardware", r.AssignToHardware},
            {"AssignToNetwork", r.AssignToNetwork},   {"AssignToContext", r.AssignToContext},
            {"AssignToFile", r.AssignToFile},         {"AssignToDir", r.AssignToDir},
        };
        for (const auto& [key, value] : lists)
            if (value[0]) write(s, key, value);
        write(s, "OriginalName", r.OriginalName);
        write(s, "HelpFile", r.HelpFile);
        write(s, "HelpContext", std::to_string(r.HelpContext).c_str());
    }
    // A layout of no item is an empty file.
    if (ok && k == 0) {
        const HFILE f = _lcreat(temp.c_str(), 0);
        ok = f != HFILE_ERROR && _lclose(f) == 0;
    }
    if (ok) ok = dos::ReplaceFile(temp, path);
    if (!ok) {
        dos::RemoveFile(temp);
        FormatBox(owner, kSaveFailed, kSaveFailedCaption, path, MB_OK | MB_ICONSTOP);
        return 1;
    }
    for (uint32_t i = 0; i < ItemCount && i < uint32_t(kMaxItems); ++i)
        if (ItemTable[i].InLayout) {
            ItemTable[i].Saved = 1;
            // The hash is what the file holds now.
            SetField(ItemTable[i].Password, StoredPassword(ItemTable[i].Password).c_str());
        }
    return 0;
}

}  // namespace cpanel
