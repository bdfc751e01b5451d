// The common file dialog driven by control id: the filter, the title, the
// initial directory, the default extension, the flags, the hook and a
// program's template.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "platform/testing/tempdir.h"
#include "platform/win/testing.h"

namespace {

const char kFilter[] = "Datasets (*.dsd)\0*.dsd\0All Files (*.*)\0*.*\0";

class WinFileDialog : public wintest::Model {
protected:
    void SetUp() override {
        Model::SetUp();
        for (const char* f : {"a.dsd", "B.DSD", "c.txt"}) std::ofstream(dir.path() + "/" + f) << "x";
        ::mkdir((dir.path() + "/sub").c_str(), 0755);
        std::ofstream(dir.path() + "/sub/d.dsd") << "x";
        file[0] = '\0';
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = initial.c_str();
        ofn.lpstrTitle = "Choose a Dataset";
        ofn.lpstrDefExt = "dsd";
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    }
    BOOL Open(std::initializer_list<const char*> steps) {
        for (const char* s : steps) desktop.Add(s);
        return GetOpenFileName(&ofn);
    }
    // The texts a list of the dialog showed when it was last painted.
    static std::vector<std::string>& Shown() {
        static std::vector<std::string> s;
        return s;
    }

    kuvtest::TempDir dir{"kuvfiledlg"};
    std::string initial = dir.path();
    char file[256];
    char title[32];
    OPENFILENAME ofn;
};

TEST_F(WinFileDialog, ChoosesAFileOfTheFilterInTheInitialDirectory) {
    ASSERT_TRUE(Open({"select 0x460 1", "click 1"}));
    EXPECT_EQ(std::string(file), dir.path() + "/B.DSD");
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "B.DSD");
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "DSD");
    EXPECT_STREQ(title, "B.DSD");
    EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT) << "DSD is the default extension without regard to case";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(desktop.LogLines("dialog"), (std::vector<std::string>{"dialog \"Choose a Dataset\""}));
    // The lists showed the dataset files and the directories.
    std::vector<std::string> texts = desktop.LogLines("text #1120");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "text #1120 \"a.dsd\""), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "text #1120 \"c.txt\""), texts.end());
    std::vector<std::string> dirs = desktop.LogLines("text #1121");
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "text #1121 \"[sub]\""), dirs.end());
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "text #1121 \"[..]\""), dirs.end());
}

TEST_F(WinFileDialog, TypedNamesGetTheDefaultExtensionAndMustExist) {
    ASSERT_TRUE(Open({"type 0x480 a", "click 1"}));
    EXPECT_EQ(std::string(file), dir.path() + "/a.dsd");
    file[0] = '\0';
    EXPECT_FALSE(Open({"type 0x480 nothere", "click 1"}));
    EXPECT_EQ(desktop.LogLines("box").size(), 1u);
    EXPECT_NE(desktop.LogLines("box")[0].find("nothere.dsd\\nThe file does not exist."), std::string::npos);
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled, which is no error";
    EXPECT_STREQ(file, "");
}

TEST_F(WinFileDialog, PatternsFilterDirectoriesAreEnteredAndTheFilterCanChange) {
    ASSERT_TRUE(Open({"type 0x480 *.txt", "click 1", "select 0x460 0", "click 1"}));
    EXPECT_EQ(std::string(file), dir.path() + "/c.txt");
    EXPECT_TRUE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
    ASSERT_TRUE(Open({"dblclick 0x461 1", "select 0x460 0", "click 1"}));  // [..] then [sub]
    EXPECT_EQ(std::string(file), dir.path() + "/sub/d.dsd");
    file[0] = '\0';
    ASSERT_TRUE(Open({"select 0x470 1", "select 0x460 2", "click 1"}));  // All Files: a.dsd, B.DSD, c.txt
    EXPECT_EQ(std::string(file), dir.path() + "/c.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(WinFileDialog, TheHookSeesTheMessagesFirst) {
    static std::vector<std::string> hooked;
    static OPENFILENAME* given = nullptr;
    hooked.clear();
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lCustData = 77;
    ofn.lpfnHook = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> BOOL {
        if (m == WM_INITDIALOG) {
            given = PointerParam<OPENFILENAME>(lp);
            hooked.push_back("init " + std::to_string(given->lCustData));
        }
        if (m == WM_COMMAND && wp == IDOK) {
            hooked.push_back("ok");
            return hooked.size() < 3;  // the first OK is kept from the dialog
        }
        return FALSE;
    };
    ASSERT_TRUE(Open({"type 0x480 a.dsd", "click 1", "click 1"}));
    EXPECT_EQ(given, &ofn);
    EXPECT_EQ(hooked, (std::vector<std::string>{"init 77", "ok", "ok"}));
}

TEST_F(WinFileDialog, ProgramTemplatesAndFailures) {
    static const win::ResourceTable resources = {
        .dialogs = {{"MyOpen",
                     {.style = WS_POPUP | WS_CAPTION,
                      .cx = 200,
                      .cy = 100,
                      .caption = "Mine",
                      .items = {{"EDIT", "", edt1, WS_TABSTOP, 0, 0, 80, 12},
                                {"LISTBOX", "", lst1, LBS_NOTIFY, 0, 14, 80, 40},
                                {"LISTBOX", "", lst2, LBS_NOTIFY, 90, 14, 80, 40},
                                {"COMBOBOX", "", cmb1, CBS_DROPDOWNLIST, 0, 60, 80, 30},
                                {"STATIC", "", stc1, 0, 90, 0, 80, 8},
                                {"BUTTON", "", chx1, BS_AUTOCHECKBOX, 90, 60, 40, 10},
                                {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON, 150, 0, 40, 14},
                                {"BUTTON", "Cancel", IDCANCEL, 0, 150, 20, 40, 14}}}}},
    };
    static const win::ModuleDefinition module = {"Tester", {}, &resources};
    ofn.hInstance = win::RegisterProgramModule(&module);
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = "myopen";
    ofn.lpstrTitle = nullptr;
    ASSERT_TRUE(Open({"type 0x480 a.dsd", "key RETURN"}));
    EXPECT_EQ(desktop.LogLines("dialog"), (std::vector<std::string>{"dialog \"Open\""})) << "the dialog's own title";
    ofn.lpTemplateName = "NoSuchTemplate";
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_NOTEMPLATE);
    ofn.Flags &= ~OFN_ENABLETEMPLATE;
    file[0] = '\0';
    ofn.nMaxFile = 8;
    EXPECT_FALSE(Open({"type 0x480 a.dsd", "click 1"}));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD need;
    std::memcpy(&need, file, 2);
    EXPECT_EQ(need, dir.path().size() + 7) << "the size the path needs";
    ofn.lStructSize = 10;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(WinFileDialog, SaveAsksBeforeReplacing) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    desktop.Add("type 0x480 a.dsd");
    desktop.Add("click 1");
    desktop.Add("box NO");
    desktop.Add("type 0x480 new");
    desktop.Add("click 1");
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), dir.path() + "/new.dsd");
    ASSERT_EQ(desktop.LogLines("box").size(), 1u);
    EXPECT_NE(desktop.LogLines("box")[0].find("The file exists. Replace it?"), std::string::npos);
    EXPECT_NE(desktop.LogLines("dialog")[0].find("Choose a Dataset"), std::string::npos);
}

}  // namespace
