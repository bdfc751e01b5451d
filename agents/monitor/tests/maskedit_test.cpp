// The masked edit over an edit control: the picture rules at the cursor, the
// literals skipped, the cursor keys, control characters and key-downs
// swallowed, the completeness rule, "[None]", and the mask removed again.
#include "agents/monitor/monitor.h"
#include "platform/win/testing.h"

namespace {

class MaskedEdit : public wintest::Model {
protected:
    void SetUp() override {
        wintest::Model::SetUp();
        parent = Make("parent");
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, HMENU(101), Instance(), nullptr);
        ASSERT_NE(edit, 0);
    }
    std::string Text() const {
        char t[64];
        GetWindowText(edit, t, sizeof t);
        return t;
    }
    std::pair<int, int> Selection() const {
        DWORD s = DWORD(SendMessage(edit, EM_GETSEL, 0, 0));
        return {LOWORD(s), HIWORD(s)};
    }
    void Type(const std::string& chars) {
        for (char c : chars) SendMessage(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }
    void Key(WPARAM vk) { SendMessage(edit, WM_KEYDOWN, vk, 1); }
    size_t BeepCount() const { return desktop.LogLines("beep").size(); }
    HWND parent = 0, edit = 0;
};

TEST_F(MaskedEdit, TypingFillsThePlaceholdersAndSkipsTheLiterals) {
    ASSERT_TRUE(talvorwn::AttachMask(edit, "[9][9]/[9][9]"));
    EXPECT_EQ(Text(), "__/__");
    EXPECT_EQ(Selection(), std::make_pair(0, 1));
    EXPECT_FALSE(talvorwn::MaskComplete(edit));
    Type("12");
    EXPECT_EQ(Text(), "12/__");
    EXPECT_EQ(Selection(), std::make_pair(3, 4)) << "over the slash";
    Type("x");
    EXPECT_EQ(BeepCount(), 1u) << "a letter where a digit belongs";
    EXPECT_EQ(Text(), "12/__");
    Type("34");
    EXPECT_EQ(Text(), "12/34");
    EXPECT_EQ(Selection(), std::make_pair(4, 5)) << "not past the last position";
    EXPECT_TRUE(talvorwn::MaskComplete(edit));
    Type("5");
    EXPECT_EQ(Text(), "12/35") << "the last position is typed over";
}

TEST_F(MaskedEdit, CursorKeysControlCharactersAndClasses) {
    ASSERT_TRUE(talvorwn::AttachMask(edit, "AB-[a][x]"));
    EXPECT_EQ(Text(), "AB-__");
    EXPECT_EQ(Selection(), std::make_pair(3, 4));
    Type("\b\t\r");
    EXPECT_EQ(Text(), "AB-__") << "control characters are swallowed";
    EXPECT_EQ(BeepCount(), 0u);
    Type("7");
    EXPECT_EQ(BeepCount(), 1u) << "a digit where a letter belongs";
    Type("q7");
    EXPECT_EQ(Text(), "AB-q7");
    Key(VK_HOME);
    EXPECT_EQ(Selection(), std::make_pair(0, 1));
    Key(VK_LEFT);
    EXPECT_EQ(Selection(), std::make_pair(0, 1)) << "not below 0";
    Key(VK_END);
    EXPECT_EQ(Selection(), std::make_pair(4, 5));
    Key(VK_RIGHT);
    EXPECT_EQ(Selection(), std::make_pair(4, 5));
    Key(VK_UP);
    EXPECT_EQ(Selection(), std::make_pair(3, 4));
    Key(VK_DELETE);
    EXPECT_EQ(Text(), "AB-q7") << "every key-down is swallowed";
    Type("\xE9");
    EXPECT_EQ(BeepCount(), 2u) << "a character above 127 matches no class";
    // A click leaves a caret: the cursor follows it.
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    Type("B");
    EXPECT_EQ(Text(), "AB-q7") << "a literal position takes its literal";
    EXPECT_EQ(Selection(), std::make_pair(3, 4));
}

TEST_F(MaskedEdit, NoneMeansNoMaskAndRemovingRestoresTheEdit) {
    ASSERT_TRUE(talvorwn::AttachMask(edit, "[None]"));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(talvorwn::MaskComplete(edit));
    Type("free text");
    EXPECT_EQ(Text(), "free text");
    EXPECT_TRUE(talvorwn::MaskComplete(edit));
    talvorwn::RemoveMask(edit);
    EXPECT_EQ(GetProp(edit, "picde"), 0);
    EXPECT_EQ(win::LiveGlobalBlocks(), 0u);

    // A literal '_' of the template does not count as unfilled.
    ASSERT_TRUE(talvorwn::AttachMask(edit, "A_[9]"));
    Type("5");
    EXPECT_EQ(Text(), "A_5");
    EXPECT_TRUE(talvorwn::MaskComplete(edit));
    talvorwn::RemoveMask(edit);
    Key(VK_HOME);
    Type("z");
    EXPECT_EQ(Text(), "zA_5") << "the edit's own procedure again";
}

}  // namespace
