// The framework on the virtual screen: dialogs run modally with typed keys,
// what they draw, the message box's literal text, the focus and default
// button, input lines, list boxes over sorted collections, streamable
// classes, and the refusal of dialogs without a terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/tv/tv.h"

namespace {

// A program on a virtual screen for the length of a test.
class Framework : public testing::Test {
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

TEST_F(Framework, ApplicationHasMenuBarDesktopAndStatusLine) {
    ASSERT_NE(TProgram::deskTop, nullptr);
    EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, 80, 24));
    EXPECT_EQ(TProgram::menuBar->getBounds(), TRect(0, 0, 80, 1));
    EXPECT_EQ(TProgram::statusLine->getBounds(), TRect(0, 24, 80, 25));
    // Nothing is shown before the first dialog.
    EXPECT_FALSE(screen.isOpen());
    screen.then([](const VirtualScreen& s) {
        EXPECT_EQ(s.cell(10, 10).ch, 0xB0);  // the desktop's pattern around the dialog
        EXPECT_EQ(s.cell(10, 10).role, roleBackground);
        EXPECT_EQ(s.cell(0, 0).role, roleMenuNormal);
        EXPECT_EQ(s.cell(0, 24).role, roleStatusNormal);
    });
    messageBox("Hello.", mfInformation | mfOKButton);
    EXPECT_TRUE(screen.isOpen());
    delete app;  // the program gives the screen back
    app = nullptr;
    EXPECT_FALSE(screen.isOpen());
}

TEST_F(Framework, AResizedScreenIsDrawnAgainAtItsNewSize) {
    screen.then([](const VirtualScreen& s) { EXPECT_NE(s.text().find("Hello."), std::string::npos) << s.text(); });
    screen.resize(100, 30).then([](const VirtualScreen& s) {
        EXPECT_EQ(s.cell(99, 1).ch, 0xB0) << "the desktop's pattern reaches the new right edge";
        EXPECT_EQ(s.cell(99, 28).role, roleBackground);
        EXPECT_EQ(s.cell(99, 0).role, roleMenuNormal);
        EXPECT_EQ(s.cell(0, 29).role, roleStatusNormal) << "the status line on the new last line";
        EXPECT_EQ(s.cell(99, 29).role, roleStatusNormal);
        EXPECT_NE(s.text().find("Hello."), std::string::npos) << "the box stays shown";
    });
    screen.resize(60, 20).then([](const VirtualScreen& s) {
        EXPECT_EQ(s.cell(0, 19).role, roleStatusNormal);
        EXPECT_EQ(s.cell(59, 18).ch, 0xB0);
    });
    messageBox("Hello.", mfInformation | mfOKButton);
    EXPECT_EQ(TProgram::statusLine->getBounds(), TRect(0, 19, 60, 20));
    EXPECT_EQ(TProgram::deskTop->getBounds(), TRect(0, 1, 60, 19));
}

TEST_F(Framework, MessageBoxShowsItsTextLiterally) {
    struct Case {
        const char* text;
        uint16_t options;
        const char* title;
    } cases[] = {
        {"100% done, %s %d %n", mfError | mfOKButton, "Error"},
        {"Closed until Monday.", mfInformation | mfOKButton, "Information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool seen = false;
        screen.then([&](const VirtualScreen& s) {
            seen = true;
            EXPECT_TRUE(s.shows(c.text)) << s.text();
            EXPECT_TRUE(s.shows(std::string(" ") + c.title + " ")) << s.text();
            EXPECT_TRUE(s.shows("OK")) << s.text();
        });
        screen.press(kbEnter);
        EXPECT_EQ(messageBox(c.text, c.options), cmOK);
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(screen.extraKeys(), 0);
}

TEST_F(Framework, MessageBoxGrowsForALongText) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
    screen.then([&](const VirtualScreen& s) {
        EXPECT_TRUE(s.shows("word0 ")) << s.text();
        EXPECT_TRUE(s.shows("word39")) << s.text();
    });
    screen.press(kbEsc);
    EXPECT_EQ(messageBox(text.c_str(), mfError | mfOKButton), cmCancel);
}

// A dialog with a text, an input line and OK / Cancel, as the agents build them.
struct Sample {
    TDialog* dialog;
    TInputLine* input;
    Sample() {
        dialog = new TDialog(TRect(16, 2, 63, 12), "Sample");
        dialog->insert(new TStaticText(TRect(2, 2, 45, 3), "Type a name:"));
        dialog->insert(new TButton(TRect(16, 6, 28, 8), "~O~K", cmOK, bfDefault));
        dialog->insert(new TButton(TRect(31, 6, 43, 8), "Cancel", cmCancel, bfNormal));
        input = new TInputLine(TRect(2, 4, 43, 5), 11);
        dialog->insert(input);
    }
    ~Sample() { TObject::destroy(dialog); }
};

TEST_F(Framework, DialogEndsWithTheCommandOfTheKeys) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        uint16_t result;
        const char* text;
    } cases[] = {
        {"Enter presses the default button", {'a', 'b', kbEnter}, cmOK, "ab"},
        {"Esc cancels", {'a', kbEsc}, cmCancel, "a"},
        {"Tab to Cancel, Enter presses it", {'x', kbTab, kbTab, kbEnter}, cmCancel, "x"},
        {"Tab to OK, Space presses it", {kbTab, ' '}, cmOK, ""},
        {"the hot key of OK, once the input line is left", {kbTab, kbTab, 'o'}, cmOK, ""},
        {"a letter goes to the input line, not to the button", {'o', kbEnter}, cmOK, "o"},
        {"F10 is the status line's menu command, which nothing takes", {kbF10, kbEnter}, cmOK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        for (uint16_t k : c.keys) screen.press(k);
        EXPECT_EQ(TProgram::deskTop->execView(s.dialog), c.result);
        EXPECT_STREQ(s.input->data, c.text);
        EXPECT_EQ(screen.queued(), 0);
        EXPECT_EQ(screen.extraKeys(), 0);
    }
}

TEST_F(Framework, DialogDrawsFrameTitleControlsAndShadow) {
    Sample s;
    screen.type("Ann").then([](const VirtualScreen& v) {
        // Screen line 3 is the dialog's top line (the desktop starts on line 1).
        EXPECT_NE(v.line(3).find("╔"), std::string::npos) << v.text();
        EXPECT_NE(v.line(3).find(" Sample "), std::string::npos) << v.text();
        EXPECT_NE(v.line(5).find("Type a name:"), std::string::npos) << v.text();
        EXPECT_NE(v.line(7).find("Ann"), std::string::npos) << v.text();
        EXPECT_EQ(v.cell(16 + 16 + 5, 9).role, roleButtonShortcut);  // "OK" on the default button
        EXPECT_EQ(v.cell(16 + 16 + 6, 9).role, roleButtonDefault);
        EXPECT_EQ(v.cell(16 + 31 + 3, 9).role, roleButtonNormal);
        EXPECT_EQ(v.cell(16 + 2 + 1, 7).role, roleInputNormal);
        EXPECT_EQ(v.cell(63, 5).role, roleShadow);  // right of the dialog
        EXPECT_EQ(v.cell(30, 13).role, roleShadow);  // below it
        // The cursor stands after the text typed.
        EXPECT_EQ(v.cursorAt(), (TPoint{16 + 2 + 1 + 3, 7}));
    });
    screen.press(kbEsc);
    TProgram::deskTop->execView(s.dialog);
}

TEST_F(Framework, InputLineEditing) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        const char* text;
    } cases[] = {
        {"typed", {'a', 'b', 'c'}, "abc"},
        {"cut to the maximum length", {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'X', 'Y'}, "1234567890"},
        {"Backspace", {'a', 'b', kbBack}, "a"},
        {"Left and insert", {'a', 'c', kbLeft, 'b'}, "abc"},
        {"Home and Del", {'a', 'b', 'c', kbHome, kbDel}, "bc"},
        {"Ctrl-S is Left, Ctrl-G is Del", {'a', 'b', 0x13, 0x07}, "a"},
        {"Ins overwrites", {'a', 'b', 'c', kbHome, kbIns, 'X'}, "Xbc"},
        {"Ctrl-Y empties", {'a', 'b', kbCtrlY, 'z'}, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        for (uint16_t k : c.keys) screen.press(k);
        screen.press(kbEsc);
        TProgram::deskTop->execView(s.dialog);
        EXPECT_STREQ(s.input->data, c.text);
    }
}

TEST_F(Framework, InputLineSelectsItsTextWhenSelected) {
    Sample s;
    std::strcpy(s.input->data, "old");
    s.input->setState(sfSelected, false);
    s.input->setState(sfSelected, true);
    EXPECT_EQ(s.input->selStart, 0);
    EXPECT_EQ(s.input->selEnd, 3);
    // Typing replaces the selection.
    screen.type("new").press(kbEsc);
    TProgram::deskTop->execView(s.dialog);
    EXPECT_STREQ(s.input->data, "new");
}

TEST_F(Framework, ListBoxShowsASortedCollection) {
    auto* d = new TDialog(TRect(4, 2, 74, 19), "List");
    auto* bar = new TScrollBar(TRect(65, 2, 66, 13));
    d->insert(bar);
    auto* list = new TListBox(TRect(2, 2, 65, 13), 1, bar);
    d->insert(list);
    d->insert(new TButton(TRect(31, 14, 43, 16), "Cancel", cmCancel, bfNormal));
    auto* items = new TStringCollection(10, 10);
    for (const char* t : {"carol", "alice", "bob", "alice"}) {
        char* copy = newStr(t);
        if (items->insert(copy) < 0) delete[] copy;  // an equal text is not taken twice
    }
    ASSERT_EQ(items->count, 3);
    for (int i = 0; i < 20; ++i) {  // more than the list shows at once
        char name[16];
        std::snprintf(name, sizeof name, "zz%02d", i);
        items->insert(newStr(name));
    }
    list->newList(items);
    EXPECT_EQ(list->range, 23);
    screen.then([](const VirtualScreen& v) {
        EXPECT_NE(v.line(5).find(" alice "), std::string::npos) << v.text();
        EXPECT_NE(v.line(6).find(" bob "), std::string::npos) << v.text();
        EXPECT_NE(v.line(7).find(" carol "), std::string::npos) << v.text();
        EXPECT_EQ(v.cell(4 + 65, 5).ch, 0x1E);  // the scroll bar's arrows
        EXPECT_EQ(v.cell(4 + 65, 15).ch, 0x1F);
    });
    // Tab goes from Cancel (inserted last) to the list.
    screen.press(kbTab).press(kbEnd).then([&](const VirtualScreen& v) {
        EXPECT_EQ(list->focused, 22);
        EXPECT_EQ(bar->value, 22);
        EXPECT_NE(v.text().find(" zz19 "), std::string::npos) << v.text();
        EXPECT_EQ(v.text().find(" alice "), std::string::npos) << v.text();  // scrolled past
    });
    screen.press(kbEsc);
    EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
    TObject::destroy(d);
}

TEST(Collections, SortedWithAndWithoutDuplicates) {
    TStringCollection unique(2, 2), all(2, 2);
    all.duplicates = true;
    for (const char* t : {"m", "a", "z", "m", "a"}) {
        char* copy = newStr(t);
        if (unique.insert(copy) < 0) delete[] copy;
        all.insert(newStr(t));
    }
    auto texts = [](const TCollection& c) {
        std::string out;
        for (ccIndex i = 0; i < c.count; ++i) out += static_cast<const char*>(c.at(i));
        return out;
    };
    EXPECT_EQ(texts(unique), "amz");
    EXPECT_EQ(texts(all), "aammz");
    EXPECT_EQ(all.at(5), nullptr);
}

TEST(Keys, ControlKeyTranslation) {
    struct Case {
        uint16_t in, out;
    } cases[] = {
        {0x13, kbLeft}, {0x04, kbRight}, {0x05, kbUp},   {0x18, kbDown}, {0x01, kbHome}, {0x06, kbEnd},
        {0x07, kbDel},  {0x16, kbIns},   {0x12, kbPgUp}, {0x03, kbPgDn}, {0x08, kbBack}, {kbBack, kbBack},
        {kbEnter, kbEnter}, {kbTab, kbTab}, {kbEsc, kbEsc}, {kbCtrlY, kbCtrlY}, {'a', 'a'}, {kbLeft, kbLeft},
    };
    for (const Case& c : cases) EXPECT_EQ(ctrlToArrow(c.in), c.out) << std::hex << c.in;
}

TEST(Streams, InputLineRoundTrip) {
    TInputLine line(TRect(2, 2, 20, 3), 9);
    std::strcpy(line.data, "ABC");
    line.curPos = 2;
    line.state |= sfSelected | sfCursorIns;
    opstream out;
    out << &line;
    ipstream in(out.bytes());
    TStreamable* read = nullptr;
    in >> read;
    ASSERT_FALSE(in.fail());
    auto* copy = dynamic_cast<TInputLine*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->streamableName(), "TInputLine");
    EXPECT_STREQ(copy->data, "ABC");
    EXPECT_EQ(copy->maxLen, 8);
    EXPECT_EQ(copy->curPos, 2);
    EXPECT_EQ(copy->getBounds(), TRect(2, 2, 20, 3));
    EXPECT_TRUE(copy->state & sfCursorIns);
    EXPECT_FALSE(copy->state & sfSelected);  // not in a group
    delete copy;

    // An unknown class and a cut-off stream fail without building anything.
    opstream unknown;
    unknown.writeString("TNoSuchView");
    ipstream in2(unknown.bytes());
    in2 >> read;
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(in2.fail());
    ipstream in3(out.bytes().substr(0, out.bytes().size() - 2));
    in3 >> read;
    EXPECT_TRUE(in3.fail());
    delete read;
}

// With standard input not a terminal the terminal does not open: a dialog and
// a message box are each refused with one line on the error stream.
TEST(NoTerminal, DialogsAreRefused) {
    int saved = ::dup(STDIN_FILENO);
    int null = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    {
        TApplication app;
        testing::internal::CaptureStderr();
        auto* d = new TDialog(TRect(16, 2, 63, 9), "Enter Project Code");
        EXPECT_EQ(TProgram::deskTop->execView(d), cmCancel);
        TObject::destroy(d);
        EXPECT_EQ(messageBox("Bad Tag: 'X'\n", mfError | mfOKButton), cmCancel);
        std::string err = testing::internal::GetCapturedStderr();
        std::string name = program_invocation_short_name;
        EXPECT_EQ(err, name + ": no terminal to show the dialog \"Enter Project Code\"\n" + name +
                           ": no terminal to show the message \"Bad Tag: 'X'\"\n");
        EXPECT_EQ(TScreen::refusals(), 2);
        EXPECT_FALSE(TScreen::isOpen());
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

}  // namespace
