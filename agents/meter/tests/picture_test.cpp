// The picture rules as a module of their own, and the picture input line
// driven by keys on the virtual screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "agents/meter/picinput.h"
#include "agents/meter/picture.h"
#include "platform/tv/tv.h"

namespace {

std::string MaskText(const char* mask) {
    std::string out;
    for (const char* p = mask; *p; ++p) {
        switch (uint8_t(*p)) {
            case kPictureDigit: out += "<9>"; break;
            case kPictureLetter: out += "<a>"; break;
            case kPictureAny: out += "<x>"; break;
            default: out += *p;
        }
    }
    return out;
}

TEST(Picture, TemplatesGiveMaskAndInitialText) {
    struct Case {
        const char* templ;
        const char* mask;
        const char* initial;
        int room;
        int first;
    } cases[] = {
        {"AB-[99]-[xx]", "AB-<9><9>-<x><x>", "AB-__-__", 8, 3},
        {"[9][9]/[9][9]", "<9><9>/<9><9>", "__/__", 5, 0},
        {"[A9X]", "<a><9><x>", "___", 3, 0},           // placeholders in either case
        {"[9-z.9]", "<9><9>", "__", 5, 0},             // other characters inside brackets are dropped
        {"[]X[", "X", "X", 1, 0},                       // empty and unclosed groups
        {"PROJ-1", "PROJ-1", "PROJ-1", 6, 0},          // no placeholders: all literal, cursor at 0
        {"a9x", "a9x", "a9x", 3, 0},                    // outside brackets these are literals
        {"", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        EXPECT_EQ(PictureRoom(c.templ), c.room);
        char templ[64], text[64];
        std::strcpy(templ, c.templ);
        int length = CompilePicture(templ, text, sizeof text);
        EXPECT_EQ(MaskText(templ), c.mask);
        EXPECT_STREQ(text, c.initial);
        EXPECT_EQ(length, int(std::strlen(text)));
        EXPECT_EQ(FirstPlaceholder(templ), c.first);
    }
}

TEST(Picture, InitialTextIsCutToItsBuffer) {
    char templ[] = "[99999999]";
    char text[4];
    EXPECT_EQ(CompilePicture(templ, text, sizeof text), 8);
    EXPECT_STREQ(text, "___");
}

TEST(Picture, CharacterClasses) {
    struct Case {
        uint8_t mask;
        const char* accepted;
        const char* refused;
    } cases[] = {
        {kPictureDigit, "0123456789", "aZ_ -/\x7F"},
        {kPictureLetter, "azAZmQ", "09_ -"},
        {kPictureAny, "09azAZ", "_ -./"},
        {'-', "-", "_a9"},  // a literal accepts only itself
    };
    for (const Case& c : cases) {
        for (const char* p = c.accepted; *p; ++p) EXPECT_TRUE(PictureAccepts(c.mask, *p)) << int(c.mask) << *p;
        for (const char* p = c.refused; *p; ++p) EXPECT_FALSE(PictureAccepts(c.mask, *p)) << int(c.mask) << *p;
        EXPECT_FALSE(PictureAccepts(c.mask, char(0xE9)));  // above 127 matches nothing
    }
    EXPECT_FALSE(PictureAccepts(0xE9, char(0xE9)));
}

TEST(Picture, CompleteOnlyWhenEveryPositionMatches) {
    char templ[] = "[9][9]/[9][9]";
    char text[16];
    CompilePicture(templ, text, sizeof text);
    struct Case {
        const char* text;
        bool complete;
    } cases[] = {{"12/34", true}, {"1_/__", false}, {"__/__", false}, {"12/3", false},
                 {"12-34", false}, {"1a/34", false}, {"12/345", true}};
    for (const Case& c : cases) EXPECT_EQ(PictureComplete(templ, c.text), c.complete) << c.text;
    char literal[] = "PROJ-1";
    CompilePicture(literal, text, sizeof text);
    EXPECT_TRUE(PictureComplete(literal, "PROJ-1"));
}

// A picture line in a dialog of its own, run with the keys given.
struct Entry {
    char templ[40];
    TDialog* dialog;
    TPicInputLine* line;
    explicit Entry(const char* t) {
        std::strcpy(templ, t);
        dialog = new TDialog(TRect(16, 2, 63, 9), "Enter Project Code");
        dialog->insert(new TButton(TRect(16, 4, 28, 6), "~O~K", cmOK, bfDefault));
        dialog->insert(new TButton(TRect(31, 4, 43, 6), "Cancel", cmCancel, bfNormal));
        line = new TPicInputLine(TRect(2, 2, 43, 3), PictureRoom(t) + 1, templ);
        dialog->insert(line);
    }
    ~Entry() { TObject::destroy(dialog); }
};

class PicInputLine : public testing::Test {
protected:
    void SetUp() override {
        TScreen::setDevice(&screen);
        app = new TApplication;
    }
    void TearDown() override {
        delete app;
        TScreen::setDevice(nullptr);
    }
    VirtualScreen screen;
    TApplication* app = nullptr;
};

TEST_F(PicInputLine, StartsOnTheFirstPlaceholderInTheOverwriteState) {
    Entry e("AB-[99]-[xx]");
    EXPECT_STREQ(e.line->data, "AB-__-__");
    EXPECT_EQ(e.line->curPos, 3);
    EXPECT_EQ(MaskText(e.templ), "AB-<9><9>-<x><x>");  // the caller's buffer holds the mask
    screen.then([&](const VirtualScreen& s) {
        EXPECT_NE(s.line(5).find("AB-__-__"), std::string::npos) << s.text();
        EXPECT_EQ(e.line->selStart, e.line->selEnd);  // nothing selected once shown
        EXPECT_TRUE(e.line->state & sfCursorIns);
        EXPECT_EQ(s.cursorAt(), (TPoint{16 + 2 + 1 + 3, 5}));
        EXPECT_EQ(s.cursorShape(), CursorShape::kBlock);
    });
    screen.press(kbEsc);
    TProgram::deskTop->execView(e.dialog);
}

TEST_F(PicInputLine, Keys) {
    struct Case {
        const char* name;
        const char* templ;
        std::vector<uint16_t> keys;
        const char* text;
        int cursor;
        int bells;
    } cases[] = {
        {"digits jump over the slash", "[9][9]/[9][9]", {'1', '2', '3', '4'}, "12/34", 5, 0},
        {"a letter where a digit is wanted", "[9][9]/[9][9]", {'1', 'x'}, "1_/__", 1, 1},
        {"a digit where a letter is wanted", "AB-[99]-[aa]", {'1', '2', '3'}, "AB-12-__", 6, 1},
        {"the example", "AB-[99]-[xx]", {'1', '2', 'Q', '7'}, "AB-12-Q7", 8, 0},
        {"a character past the mask", "[9]", {'1', '2'}, "1", 1, 1},
        {"a literal typed over itself, then on to the last position", "PROJ-1", {'P'}, "PROJ-1", 5, 0},
        {"a template without placeholders refuses others", "PROJ-1", {'x'}, "PROJ-1", 0, 1},
        {"Backspace moves left and deletes nothing", "[9][9]/[9][9]", {'1', '2', kbBack, kbBack}, "12/__", 1, 0},
        {"Left, Right, Home, End", "[9][9]/[9][9]", {kbEnd, kbLeft, '7', kbHome, '8'}, "8_/_7", 1, 0},
        {"control keys translate", "[9][9]/[9][9]", {0x06, 0x13, '7'}, "__/_7", 5, 0},  // Ctrl-F End, Ctrl-S Left
        {"Del in the middle shortens", "[9][9]/[9][9]", {'1', '2', '3', '4', kbHome, kbRight, kbDel}, "1/34", 1, 0},
        {"Del at the end deletes nothing", "[9]", {'1', kbEnd, kbDel}, "1", 1, 0},
        {"Ctrl-Y empties, the literals are typed again", "[9][9]/[9][9]",
         {'1', kbCtrlY, '1', '2', '/', '3', '4'}, "12/34", 5, 0},
        {"outside the overwrite state a character changes nothing", "[9][9]/[9][9]", {kbIns, '1'}, "__/__", 0, 0},
        {"Ins twice: overwriting again", "[9][9]/[9][9]", {kbIns, kbIns, '1'}, "1_/__", 1, 0},
        {"above 127 rings the bell", "[x]", {0x82}, "_", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int bells = screen.bells();
        Entry e(c.templ);
        for (uint16_t k : c.keys) screen.press(k);
        screen.then([&](const VirtualScreen&) {
            EXPECT_STREQ(e.line->data, c.text);
            EXPECT_EQ(e.line->curPos, c.cursor);
        });
        screen.press(kbEsc);
        EXPECT_EQ(TProgram::deskTop->execView(e.dialog), cmCancel);
        EXPECT_EQ(screen.bells() - bells, c.bells);
        EXPECT_EQ(screen.extraKeys(), 0);
    }
}

TEST_F(PicInputLine, OkNeedsEveryPlaceholderFilledCancelAlwaysPasses) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        uint16_t result;
        const char* text;
    } cases[] = {
        {"filled: OK", {'1', '2', '3', '4', kbEnter}, cmOK, "12/34"},
        {"1_/__: OK refused until filled", {'1', kbEnter, '2', '3', '4', kbEnter}, cmOK, "12/34"},
        {"1_/__: Cancel passes", {'1', kbEnter, kbEsc}, cmCancel, "1_/__"},
        {"after Del: refused until refilled", {'1', '2', '3', '4', kbHome, kbDel, kbEnter, kbCtrlY,
                                               '5', '6', '/', '7', '8', kbEnter}, cmOK, "56/78"},
        {"nothing typed: Cancel", {kbEsc}, cmCancel, "__/__"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e("[9][9]/[9][9]");
        for (uint16_t k : c.keys) screen.press(k);
        EXPECT_EQ(TProgram::deskTop->execView(e.dialog), c.result);
        EXPECT_STREQ(e.line->data, c.text);
        EXPECT_EQ(screen.queued(), 0);
        EXPECT_EQ(screen.extraKeys(), 0);
    }
    Entry e("[9][9]/[9][9]");
    EXPECT_FALSE(e.line->valid(cmOK));
    EXPECT_TRUE(e.line->valid(cmCancel));
    EXPECT_TRUE(e.line->valid(cmValid));
}

TEST_F(PicInputLine, OnlyWhileSelected) {
    Entry e("[9][9]");
    e.line->setState(sfSelected, false);
    TEvent key;
    key.what = evKeyDown;
    key.keyDown.keyCode = '1';
    e.line->handleEvent(key);
    EXPECT_EQ(key.what, evKeyDown);  // left alone
    EXPECT_STREQ(e.line->data, "__");
    e.line->setState(sfSelected, true);
    e.line->handleEvent(key);
    EXPECT_EQ(key.what, evNothing);
    EXPECT_STREQ(e.line->data, "1_");
    // Tab and Enter are the dialog's.
    for (uint16_t k : {kbTab, kbEnter, kbEsc}) {
        key.what = evKeyDown;
        key.keyDown.keyCode = k;
        e.line->handleEvent(key);
        EXPECT_EQ(key.what, evKeyDown) << k;
    }
}

TEST(PicInputLineStream, ReadBackAsAPlainInputLineWithoutMask) {
    char templ[] = "[9][9]";
    TPicInputLine line(TRect(2, 2, 43, 3), 3, templ);
    std::strcpy(line.data, "12");
    opstream out;
    out << &line;
    EXPECT_NE(out.bytes().find("TPicInputLine"), std::string::npos);
    ipstream in(out.bytes());
    TStreamable* read = nullptr;
    in >> read;
    ASSERT_FALSE(in.fail());
    auto* copy = dynamic_cast<TPicInputLine*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mask, nullptr);
    EXPECT_STREQ(copy->data, "12");
    EXPECT_EQ(copy->maxLen, 2);
    EXPECT_TRUE(copy->valid(cmOK));  // no mask to hold it to
    delete copy;
}

}  // namespace
