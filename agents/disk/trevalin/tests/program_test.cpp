// The program's options, its volume list, the progress bar's arithmetic and
// repaints, and the selection and status dialogs on the scripted desktop.
#include <cstring>
#include <filesystem>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/tests/lanfixture.h"

namespace {

using namespace trevalin;

class Program : public trevalintest::LanFixture {
protected:
    std::vector<std::string> List() {
        std::vector<std::string> out;
        for (size_t i = 0; i < VolumeCount(); ++i) out.push_back(State().volumes[i]);
        return out;
    }
};

TEST_F(Program, TheVolumeOption) {
    struct Case {
        const char* value;
        int16_t accepted;
        std::vector<std::string> volumes;
    } cases[] = {
        {"FS1/SYS:,FS1/VOL1:", 1, {"FS1/SYS:", "FS1/VOL1:"}},
        {"fs1/sys: fs1/vol1:", 1, {"FS1/SYS:", "FS1/VOL1:"}},
        {"FS1/SYS:, FS1/VOL1:", 1, {"FS1/SYS:", "FS1/VOL1:"}},
        {"FS1/SYS:,", 1, {"FS1/SYS:"}},
        {"FS1/SYS:,FS1/NOPE:", 0, {}},
        {"SYS:", 1, {"SYS:"}},  // a volume of the default server
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ResetState();
        EXPECT_EQ(OptionVolumes(c.value), c.accepted);
        EXPECT_EQ(List(), c.volumes);
        char drive[3] = {};
        for (const std::string& v : c.volumes) {
            ASSERT_EQ(FindDriveForVolume(drive, v.c_str()), 1);
            EXPECT_STREQ(drive, "D:") << "the test mapping is taken back";
        }
    }
    std::string many;
    for (int i = 0; i < 100; ++i) many += std::string(i ? "," : "") + "FS1/SYS:";
    ResetState();
    EXPECT_EQ(OptionVolumes(many.c_str()), 0) << "100 volumes do not fit the list";
    EXPECT_TRUE(List().empty());
    many = many.substr(0, many.size() - 9);
    EXPECT_EQ(OptionVolumes(many.c_str()), 1);
    EXPECT_EQ(List().size(), 99u);
}

TEST_F(Program, AVolumeEntryIsCutTo59CharactersAndTheListTo99) {
    ResetState();
    const std::string longText(70, 'v');
    ASSERT_EQ(AddVolumeEntry(longText.c_str()), 1);
    EXPECT_EQ(std::string(State().volumes[0]), std::string(59, 'V'));
    for (int i = 1; i < 99; ++i) ASSERT_EQ(AddVolumeEntry("X"), 1);
    EXPECT_EQ(AddVolumeEntry("X"), 0);
    EXPECT_EQ(VolumeCount(), 99u);
    EXPECT_EQ(State().volumes[99][0], '\0') << "the end mark stays";
}

TEST_F(Program, YesValuesAndTheDatasetOption) {
    struct Yes {
        const char* value;
        bool yes;
    } yes[] = {{"", true},    {"Yes", true},  {"yEs", true}, {"on", true},   {"Y", true},  {"y", false},
               {"TRUE", true}, {"true", false}, {"1", true},  {"No", false}, {"0", false}};
    for (const Yes& y : yes) EXPECT_EQ(IsYesValue(y.value), y.yes) << y.value;
    ResetState();
    EXPECT_EQ(OptionNoOwner("No"), 0);
    EXPECT_EQ(State().ownerDetection, 1);
    EXPECT_EQ(OptionNoOwner(""), 1);
    EXPECT_EQ(State().ownerDetection, 0);

    const std::string bare = box.Files() + "/DISK";
    State().batch = 1;
    EXPECT_EQ(OptionDataset(bare.c_str()), 1) << "looked for with .DSD";
    EXPECT_EQ(std::string(State().dataset), Dataset());
    const std::string old = box.Files() + "/DISK.OLD";
    std::filesystem::copy_file(Dataset(), old);
    EXPECT_EQ(OptionDataset(old.c_str()), 1) << "a descriptor under another extension is used unchanged";
    EXPECT_EQ(std::string(State().dataset), old);
    std::ofstream(box.Files() + "/JUNK.OLD") << "x";
    EXPECT_EQ(OptionDataset((box.Files() + "/JUNK.OLD").c_str()), 0) << "no descriptor";
    EXPECT_EQ(State().batch, 0) << "a refused dataset ends batch mode";
}

TEST_F(Program, ProgressArithmeticInSixtyFourBits) {
    struct Case {
        uint32_t position, range;
        uint32_t percent;
        int split;  // over an inner width of 286
    } cases[] = {
        {0, 0, 0, 0},           {5, 0, 100, 286},       {1001, 1000, 100, 286},       {500, 1000, 50, 143},
        {40000000, 50000000, 80, 228}, {4000000000u, 4000000000u, 100, 286}, {3000000000u, 4000000000u, 75, 214},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.range));
        EXPECT_EQ(ProgressBar::PercentOf(c.position, c.range), c.percent);
        EXPECT_EQ(ProgressBar::Split(c.position, c.range, 286), c.split);
    }
}

TEST_F(Program, StepsRepaintOnlyWhenThePercentChanges) {
    ProgressBar bar(State().instance, 104);
    bar.SetRange(1000);
    bar.SetPosition(0);
    const int before = bar.Repaints();
    EXPECT_EQ(before, 2) << "range and position always repaint";
    for (int i = 0; i < 100; ++i) bar.Step(1);
    EXPECT_EQ(bar.Repaints() - before, 10);
    bar.SetPosition(bar.Range() + 1);
    EXPECT_EQ(bar.Percent(), 100u);
    EXPECT_EQ(bar.BarColour(), RGB(0, 0, 255));
}

TEST_F(Program, TheStatusDialogMarksScannedVolumesAndMovesItsBar) {
    ProgressBar bar(State().instance, 104);
    State().progress = &bar;
    HWND dialog = CreateDialog(State().instance, "STATUS", 0, StatusDialogProc);
    ASSERT_NE(dialog, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    ASSERT_NE(bar.Control(), 0);
    AddVolume(dialog, "FS1/SYS:");
    AddVolume(dialog, "FS1/VOL1:");
    MarkVolumeScanned(dialog, "FS1/VOL1:", "FS1/VOL1:\t12.00 MB");
    HWND list = GetDlgItem(dialog, 107);
    char text[64] = {};
    SendMessage(list, LB_GETTEXT, 1, LPARAM(text));
    EXPECT_STREQ(text, "FS1/VOL1:\t12.00 MB");
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    bar.SetRange(200);
    bar.SetPosition(50);
    Settle();
    auto texts = win::TextsOf(bar.Control());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), " 25%");
    const int repaints = bar.Repaints();
    bar.Step(1);  // 25.5 percent: no repaint
    EXPECT_EQ(bar.Repaints(), repaints);
    bar.Step(1);
    EXPECT_EQ(bar.Repaints(), repaints + 1);
    // A Cancel that the pump dispatches is seen by the next pump.
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(State().cancel, 1);
    EXPECT_EQ(PumpMessages(), 1);
    DestroyWindow(dialog);
    State().progress = nullptr;
}

TEST_F(Program, TheBarDrawsItsPercentInEachPartOpaqueAndClippedWithTheColoursExchanged) {
    ProgressBar bar(State().instance, 104);
    State().progress = &bar;
    HWND dialog = CreateDialog(State().instance, "STATUS", 0, StatusDialogProc);
    ASSERT_NE(dialog, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    AddVolume(dialog, "FS1/SYS:");
    AddVolume(dialog, "FS1/VOL1:");
    MarkVolumeScanned(dialog, "FS1/SYS:", "FS1/SYS:\t12.00 MB");
    bar.SetRange(1000);
    bar.SetPosition(500);
    Settle();
    RECT client;
    GetClientRect(bar.Control(), &client);
    const int right = client.right - 1, split = 500 * right / 1000;
    std::vector<win::DrawOp> texts, fills;
    for (const auto& op : win::DrawingOf(bar.Control())) {
        if (op.kind == win::DrawOp::Kind::Text) texts.push_back(op);
        if (op.kind == win::DrawOp::Kind::Fill) fills.push_back(op);
    }
    ASSERT_EQ(texts.size(), 2u) << "once in each part";
    ASSERT_EQ(fills.size(), 2u) << "each part filled as its text's opaque background";
    EXPECT_EQ(fills[0].color, RGB(0, 0, 255));
    EXPECT_EQ(fills[1].color, RGB(255, 255, 255));
    EXPECT_EQ(std::vector<int>({fills[0].rect.left, fills[0].rect.right, fills[1].rect.left, fills[1].rect.right}),
              (std::vector<int>{1, split + 1, split + 1, right}));
    for (const auto& t : texts) {
        EXPECT_EQ(t.text, " 50%");
        EXPECT_TRUE(t.clipped);
        EXPECT_LT(t.rect.left, split + 1) << "the text lies across the split";
        EXPECT_GT(t.rect.right, split + 1);
    }
    EXPECT_EQ(texts[0].color, RGB(255, 255, 255)) << "the back colour on the bar";
    EXPECT_EQ(std::vector<int>({texts[0].clip.left, texts[0].clip.right}), (std::vector<int>{1, split + 1}));
    EXPECT_EQ(texts[1].color, RGB(0, 0, 255)) << "the bar colour on the back";
    EXPECT_EQ(std::vector<int>({texts[1].clip.left, texts[1].clip.right}), (std::vector<int>{split + 1, right}));

    std::filesystem::create_directories(KUV_ARTEFACT_DIR);
    const std::string png = std::string(KUV_ARTEFACT_DIR) + "/trevalin-status-bar-50.png";
    if (win::PaintWindowImage(dialog, png)) EXPECT_TRUE(std::filesystem::file_size(png) > 0);

    // Unselected volumes are filled with the brush the device context holds.
    HWND list = GetDlgItem(dialog, 107);
    HDC hdc = GetDC(list);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(hdc, red);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = 107;
    d.itemID = 1;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = list;
    d.hDC = hdc;
    SendMessage(list, LB_GETITEMRECT, 1, LPARAM(&d.rcItem));
    const size_t before = win::DrawingOf(list).size();
    SendMessage(dialog, WM_DRAWITEM, 107, LPARAM(&d));
    SelectObject(hdc, old);
    DeleteObject(red);
    ReleaseDC(list, hdc);
    ASSERT_GT(win::DrawingOf(list).size(), before);
    EXPECT_EQ(win::DrawingOf(list)[before].kind, win::DrawOp::Kind::Fill);
    EXPECT_EQ(win::DrawingOf(list)[before].color, RGB(255, 0, 0));

    DestroyWindow(dialog);
    State().progress = nullptr;
}

TEST_F(Program, TheSelectionDialogListsTheVolumesAndTakesTheChosenOnes) {
    ResetState();
    AddVolumeEntry("FS1/VOL1:");  // given with the option v: selected when listed
    desktop.Add("select 104 0");
    desktop.Add("type 101 " + Dataset());
    desktop.Add("click 1");
    EXPECT_EQ(SelectVolumes(), 1);
    EXPECT_EQ(List(), (std::vector<std::string>{"FS1/SYS:", "FS1/VOL1:"}));
    EXPECT_EQ(std::string(State().dataset), Dataset());
    EXPECT_EQ(State().ownerDetection, 1);
}

TEST_F(Program, StartNeedsADatasetAndAVolumeAndAValidDataset) {
    ResetState();
    desktop.Add("click 1");  // disabled: nothing happens
    desktop.Add("type 101 " + box.Files() + "/NONE.DSD");
    desktop.Add("click 1");  // not valid: message 110
    desktop.Add("select 104 1");
    desktop.Add("click 1");
    desktop.Add("click 103");  // owner detection off
    desktop.Add("click 2");
    EXPECT_EQ(SelectVolumes(), 0);
    EXPECT_EQ(State().ownerDetection, 0);
    const auto boxes = desktop.LogLines("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("NONE.DSD is an invalid dataset"), std::string::npos) << boxes[0];
    EXPECT_TRUE(List().empty());
}

TEST_F(Program, TheRecentDatasetsStopAtTheFirstMissingKey) {
    std::ofstream(C() + "/WIN/KUVMISC.INI") << "[TREVALIH]\nDefault=C:\\D\\DEF.DSD\nDataset0=C:\\D\\ZERO.DSD\n"
                                              "Dataset2=C:\\D\\TWO.DSD\n";
    ResetState();
    // Items: the current dataset (empty), Default, Dataset0; Dataset2 is never read.
    desktop.Add("select 101 2");
    desktop.Add("select 101 3");  // no such item
    desktop.Add("click 2");
    EXPECT_EQ(SelectVolumes(), 0);
    EXPECT_EQ(std::string(State().dataset), "C:\\D\\ZERO.DSD");
}

}  // namespace
