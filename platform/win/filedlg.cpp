// The common file dialog: a dialog of the dialog manager over a directory,
// with its filters, the program's hook and, when asked, the program's template.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/win/internal.h"

namespace win::detail {
namespace {

struct FileDialog {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    std::string dir;  // a DOS path
    std::vector<std::pair<std::string, std::string>> filters;  // text and pattern
    std::string pattern = "*.*";
};

std::map<HWND, FileDialog*>& Open() {
    static std::map<HWND, FileDialog*> m;
    return m;
}

const DialogTemplate& StandardTemplate() {
    static const DialogTemplate t = {
        .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        .x = 36, .y = 24, .cx = 264, .cy = 134,
        .caption = "Open",
        .fontFace = "MS Sans Serif",
        .fontPoints = 8,
        .items = {
            {"STATIC", "File &Name:", -1, SS_LEFT, 6, 6, 76, 9},
            {"EDIT", "", edt1, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12},
            {"LISTBOX", "", lst1, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 32, 90, 68},
            {"STATIC", "&Directories:", -1, SS_LEFT, 110, 6, 92, 9},
            {"STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9},
            {"LISTBOX", "", lst2, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 110, 32, 92, 68},
            {"STATIC", "List Files of &Type:", -1, SS_LEFT, 6, 104, 90, 9},
            {"COMBOBOX", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 36},
            {"BUTTON", "&Read Only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 110, 114, 50, 12},
            {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 6, 50, 14},
            {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 208, 24, 50, 14},
            {"BUTTON", "&Help", psh15, BS_PUSHBUTTON | WS_TABSTOP, 208, 46, 50, 14},
        },
    };
    return t;
}

std::string Text(HWND dialog, int id) {
    char buf[512];
    GetDlgItemText(dialog, id, buf, sizeof buf);
    std::string s = buf;
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool Matches(const char* mask, const char* name) {
    for (; *mask; ++mask, ++name) {
        if (*mask == '*') {
            for (const char* n = name;; ++n) {
                if (Matches(mask + 1, n)) return true;
                if (!*n) return false;
            }
        }
        if (!*name) return false;
        if (*mask != '?' && std::tolower(static_cast<unsigned char>(*mask)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
    return !*name;
}

bool MatchesAny(const std::string& pattern, const std::string& name) {
    size_t start = 0;
    for (;;) {
        size_t semi = pattern.find(';', start);
        std::string mask = pattern.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        if (mask == "*.*" || Matches(mask.c_str(), name.c_str())) return true;
        if (semi == std::string::npos) return false;
        start = semi + 1;
    }
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool Absolute(const std::string& s) {
    return (s.size() >= 2 && s[1] == ':') || (!s.empty() && (s[0] == '\\' || s[0] == '/'));
}

std::string Parent(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    size_t sep = d.find_last_of("\\/");
    if (sep == std::string::npos) return d.size() == 2 && d[1] == ':' ? d + "\\" : d;
    if (sep == 0) return d.substr(0, 1);
    if (sep == 2 && d[1] == ':') return d.substr(0, 3);
    return d.substr(0, sep);
}

void Fill(HWND dialog, FileDialog& fd) {
    SendDlgItemMessage(dialog, lst1, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, lst2, LB_RESETCONTENT, 0, 0);
    SetDlgItemText(dialog, stc1, fd.dir.c_str());
    const std::string host = dos::HostPath(fd.dir);
    if (DIR* d = host.empty() ? nullptr : ::opendir(host.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            if (::stat((host + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                SendDlgItemMessage(dialog, lst2, LB_ADDSTRING, 0, TextParam(("[" + name + "]").c_str()));
            } else if (S_ISREG(st.st_mode) && MatchesAny(fd.pattern, name)) {
                SendDlgItemMessage(dialog, lst1, LB_ADDSTRING, 0, TextParam(name.c_str()));
            }
        }
        ::closedir(d);
    }
    if (Parent(fd.dir) != fd.dir) SendDlgItemMessage(dialog, lst2, LB_INSERTSTRING, 0, TextParam("[..]"));
}

bool Ask(HWND dialog, FileDialog& fd, const std::string& text, UINT style, int yes) {
    const char* title = fd.ofn->lpstrTitle ? fd.ofn->lpstrTitle : fd.save ? "Save As" : "Open";
    return MessageBox(dialog, text.c_str(), title, style) == yes;
}

void Finish(HWND dialog, FileDialog& fd, const std::string& path) {
    OPENFILENAME* ofn = fd.ofn;
    if (path.size() + 1 > ofn->nMaxFile) {
        if (ofn->nMaxFile >= 2) {
            const WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &need, 2);
        }
        State().commDlgError = FNERR_BUFFERTOOSMALL;
        EndDialog(dialog, 0);
        return;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const size_t nameAt = path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1;
    const size_t dot = path.find('.', nameAt);
    ofn->nFileOffset = WORD(nameAt);
    ofn->nFileExtension = WORD(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::string title = path.substr(nameAt);
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
    if (IsDlgButtonChecked(dialog, chx1)) ofn->Flags |= OFN_READONLY;
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ofn->lpstrDefExt && !SameText(ext, ofn->lpstrDefExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    EndDialog(dialog, 1);
}

// OK: a pattern filters, a directory is entered, a file is checked and taken.
void Accept(HWND dialog, FileDialog& fd) {
    const std::string text = Text(dialog, edt1);
    if (text.empty()) return;
    if (HasWildcards(text)) {
        fd.pattern = text;
        Fill(dialog, fd);
        return;
    }
    std::string path = Absolute(text) ? text : dos::JoinPath(fd.dir, text);
    if (dos::IsDirectory(path)) {
        fd.dir = path;
        SetDlgItemText(dialog, edt1, fd.pattern.c_str());
        Fill(dialog, fd);
        return;
    }
    const size_t nameAt = path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1;
    const char* defExt = fd.ofn->lpstrDefExt;
    if (path.find('.', nameAt) == std::string::npos && defExt && *defExt) path += "." + std::string(defExt);
    const DWORD flags = fd.ofn->Flags;
    const std::string dir = nameAt ? path.substr(0, nameAt) : ".";
    if ((flags & OFN_PATHMUSTEXIST) && !dos::IsDirectory(dir)) {
        Ask(dialog, fd, path + "\nThe directory does not exist.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        return;
    }
    const bool exists = dos::FileExists(path);
    if (!exists && (flags & OFN_FILEMUSTEXIST)) {
        Ask(dialog, fd, path + "\nThe file does not exist.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        return;
    }
    if (!exists && (flags & OFN_CREATEPROMPT) &&
        !Ask(dialog, fd, path + "\nThe file does not exist. Create it?", MB_YESNO | MB_ICONQUESTION, IDYES))
        return;
    if (exists && fd.save && (flags & OFN_OVERWRITEPROMPT) &&
        !Ask(dialog, fd, path + "\nThe file exists. Replace it?", MB_YESNO | MB_ICONEXCLAMATION, IDYES))
        return;
    Finish(dialog, fd, path);
}

void Init(HWND dialog, FileDialog& fd) {
    OPENFILENAME* ofn = fd.ofn;
    for (const char* p = ofn->lpstrFilter; p && *p;) {
        std::string text = p;
        p += text.size() + 1;
        std::string pattern = *p ? p : "*.*";
        if (*p) p += pattern.size() + 1;
        fd.filters.emplace_back(text, pattern);
        SendDlgItemMessage(dialog, cmb1, CB_ADDSTRING, 0, TextParam(text.c_str()));
    }
    if (!fd.filters.empty()) {
        size_t i = ofn->nFilterIndex ? std::min<size_t>(ofn->nFilterIndex - 1, fd.filters.size() - 1) : 0;
        SendDlgItemMessage(dialog, cmb1, CB_SETCURSEL, WPARAM(i), 0);
        fd.pattern = fd.filters[i].second;
    }
    std::string first = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
    if (HasWildcards(first)) fd.pattern = first;
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) fd.dir = ofn->lpstrInitialDir;
    else fd.dir = ".";
    const size_t sep = first.find_last_of("\\/:");
    if (sep != std::string::npos && !HasWildcards(first)) {
        fd.dir = first.substr(0, sep + (first[sep] == ':' ? 1 : 0));
        first = first.substr(sep + 1);
    }
    SetDlgItemText(dialog, edt1, first.empty() ? fd.pattern.c_str() : first.c_str());
    if (ofn->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dialog, chx1), SW_HIDE);
    if (ofn->Flags & OFN_READONLY) CheckDlgButton(dialog, chx1, BST_CHECKED);
    if (!(ofn->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dialog, psh15), SW_HIDE);
    SetWindowText(dialog, ofn->lpstrTitle ? ofn->lpstrTitle : fd.save ? "Save As" : "Open");
    Fill(dialog, fd);
}

BOOL Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    FileDialog* fd = nullptr;
    if (message == WM_INITDIALOG) {
        fd = PointerParam<FileDialog>(lParam);
        Open()[dialog] = fd;
    } else if (auto it = Open().find(dialog); it != Open().end()) {
        fd = it->second;
    }
    if (!fd) return FALSE;
    auto* hook = (fd->ofn->Flags & OFN_ENABLEHOOK) ? fd->ofn->lpfnHook : nullptr;
    if (message == WM_INITDIALOG) {
        Init(dialog, *fd);
        return hook ? hook(dialog, message, wParam, LPARAM(fd->ofn)) : TRUE;
    }
    if (hook && hook(dialog, message, wParam, lParam)) return TRUE;
    if (message == WM_DESTROY) {
        Open().erase(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    const WORD code = HIWORD(DWORD(lParam));
    switch (wParam) {
        case IDOK: Accept(dialog, *fd); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case lst1:
            if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
                LRESULT i = SendDlgItemMessage(dialog, lst1, LB_GETCURSEL, 0, 0);
                char name[512] = "";
                if (i >= 0 && SendDlgItemMessage(dialog, lst1, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof name)) {
                    SendDlgItemMessage(dialog, lst1, LB_GETTEXT, WPARAM(i), LPARAM(name));
                    SetDlgItemText(dialog, edt1, name);
                    if (code == LBN_DBLCLK) Accept(dialog, *fd);
                }
            }
            return TRUE;
        case lst2:
            if (code == LBN_DBLCLK) {
                LRESULT i = SendDlgItemMessage(dialog, lst2, LB_GETCURSEL, 0, 0);
                char entry[512] = "";
                if (i >= 0 && SendDlgItemMessage(dialog, lst2, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof entry)) {
                    SendDlgItemMessage(dialog, lst2, LB_GETTEXT, WPARAM(i), LPARAM(entry));
                    std::string name(entry);
                    if (name.size() > 2) name = name.substr(1, name.size() - 2);
                    fd->dir = name == ".." ? Parent(fd->dir) : dos::JoinPath(fd->dir, name);
                    Fill(dialog, *fd);
                }
            }
            return TRUE;
        case cmb1:
            if (code == CBN_SELCHANGE) {
                LRESULT i = SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0);
                if (i >= 0 && size_t(i) < fd->filters.size()) {
                    fd->pattern = fd->filters[size_t(i)].second;
                    fd->ofn->nFilterIndex = DWORD(i + 1);
                    Fill(dialog, *fd);
                }
            }
            return TRUE;
        default: return FALSE;
    }
}

BOOL Run(OPENFILENAME* ofn, bool save) {
    State().commDlgError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
        State().commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        State().commDlgError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    const DialogTemplate* t = &StandardTemplate();
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        t = FindDialogTemplate(ofn->hInstance, ofn->lpTemplateName);
        if (!t) {
            State().commDlgError = CDERR_NOTEMPLATE;
            return FALSE;
        }
    }
    FileDialog fd;
    fd.ofn = ofn;
    fd.save = save;
    int r = DialogBoxIndirectParam(ofn->hInstance, t, ofn->hwndOwner, Procedure, LPARAM(&fd));
    return r == 1 && State().commDlgError == 0 ? TRUE : FALSE;
}

}  // namespace
}  // namespace win::detail

BOOL GetOpenFileName(OPENFILENAME* ofn) { return win::detail::Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return win::detail::Run(ofn, true); }
DWORD CommDlgExtendedError() { return win::detail::State().commDlgError; }
