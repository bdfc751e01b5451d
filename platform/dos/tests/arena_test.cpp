#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "platform/dos/arena.h"
#include "platform/dos/dos.h"
#include "platform/testing/tempdir.h"
#include "platform/workstation/workstation.h"

namespace {

struct Block {
    uint16_t segment;  // of the control block
    char kind;
    uint16_t owner;
    uint16_t paragraphs;
};

// The chain from the list of lists, up to and including the 'Z' block (at most 16 blocks).
std::vector<Block> Chain() {
    dos::Regs r;
    r.ax = 0x5200;
    dos::Int86(0x21, r);
    EXPECT_FALSE(r.carry);
    uint32_t seg = dos::PeekWord(r.es, uint32_t(r.bx) - 2);
    std::vector<Block> out;
    while (out.size() < 16 && seg <= 0xFFFF) {
        Block b{uint16_t(seg), char(dos::PeekByte(uint16_t(seg), 0)), dos::PeekWord(uint16_t(seg), 1),
                dos::PeekWord(uint16_t(seg), 3)};
        out.push_back(b);
        if (b.kind != 'M') break;
        seg += b.paragraphs + 1u;
    }
    return out;
}

uint16_t OwnPsp() {
    dos::Regs r;
    r.ax = 0x5100;
    dos::Int86(0x21, r);
    return r.bx;
}

std::string Bytes(uint16_t segment, size_t n) {
    std::string s(n, '\0');
    dos::ReadMemory(segment, 0, s.data(), n);
    return s;
}

class StoreArena : public ::testing::Test {
protected:
    kuvtest::TempDir dir{"kuvarena"};
    std::string store = dir.path() + "/env";
    void SetUp() override {
        Write("V_USER=bob\r\nnot an entry\n\nV_SERVER=FS1\n");
        ws::LoadProfileText("[dos]\nenvironment=" + store + "\n");
        dos::StoreArena();
    }
    void TearDown() override {
        ws::ResetProfile();
        dos::StoreArena();
    }
    void Write(const std::string& text) { std::ofstream(store, std::ios::binary) << text; }
    std::string Read() {
        std::ifstream in(store, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(StoreArena, LayoutOfTheChain) {
    std::vector<Block> chain = Chain();
    ASSERT_EQ(chain.size(), 5u);
    for (size_t i = 0; i + 1 < chain.size(); ++i) EXPECT_EQ(chain[i].kind, 'M') << i;
    EXPECT_EQ(chain.back().kind, 'Z');
    EXPECT_EQ(uint32_t(chain.back().segment) + chain.back().paragraphs, 0x9FFFu) << "the last block ends memory";

    const Block& shell = chain[1];
    const Block& master = chain[2];
    const Block& ownEnv = chain[3];
    const uint16_t psp = OwnPsp();
    EXPECT_EQ(shell.owner, shell.segment + 1) << "the shell's block holds its own prefix";
    EXPECT_EQ(master.owner, shell.owner);
    EXPECT_EQ(master.paragraphs, 0x0800) << "32 KB";
    EXPECT_EQ(dos::PeekWord(shell.owner, 0x2C), master.segment + 1);
    EXPECT_EQ(ownEnv.owner, psp);
    EXPECT_EQ(chain.back().owner, psp);
    EXPECT_EQ(chain.back().segment + 1, psp);
    EXPECT_EQ(dos::PeekWord(psp, 0x2C), ownEnv.segment + 1);
    EXPECT_EQ(dos::PeekWord(psp, 0x16), shell.owner) << "parent prefix";

    const std::string text("COMSPEC=C:\\COMMAND.COM\0V_USER=bob\0V_SERVER=FS1\0\0", 48);
    EXPECT_EQ(Bytes(master.segment + 1, text.size()), text);
    EXPECT_EQ(Bytes(ownEnv.segment + 1, text.size()), text);
    EXPECT_GE(ownEnv.paragraphs * 16u, text.size());

    dos::Regs r;
    r.ax = 0x6200;
    dos::Int86(0x21, r);
    EXPECT_EQ(r.bx, psp);
}

TEST_F(StoreArena, MasterFollowsTheStoreAndTheCopyDoesNot) {
    std::vector<Block> before = Chain();
    ASSERT_EQ(before.size(), 5u);
    const uint16_t masterSeg = before[2].segment + 1, ownSeg = before[3].segment + 1;
    const std::string original("COMSPEC=C:\\COMMAND.COM\0V_USER=bob\0V_SERVER=FS1\0\0", 48);

    Write("V_USER=amy\nCOMSPEC=D:\\4DOS.COM\n");
    const std::string changed("COMSPEC=D:\\4DOS.COM\0V_USER=amy\0\0", 32);
    EXPECT_EQ(Bytes(masterSeg, changed.size() + 16), changed + std::string(16, '\0'))
        << "rewritten whole, COMSPEC first";
    EXPECT_EQ(Bytes(ownSeg, original.size()), original);
    std::vector<Block> after = Chain();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].segment, before[i].segment);
        EXPECT_EQ(after[i].paragraphs, before[i].paragraphs);
    }

    ::unlink(store.c_str());
    EXPECT_EQ(Bytes(masterSeg, 24), std::string("COMSPEC=C:\\COMMAND.COM\0\0", 24)) << "a missing store is empty";
}

// Every change of the store shows in the master block: one in place, of the
// same size, at once after the last reading, and one to a store whose times
// have long settled.
TEST_F(StoreArena, MasterShowsEveryChangeOfTheStore) {
    const uint16_t masterSeg = Chain()[2].segment + 1;
    auto master = [&] { return Bytes(masterSeg, 48); };
    const std::string head("COMSPEC=C:\\COMMAND.COM\0V_USER=", 30);
    for (const char* user : {"ann", "joe", "kim"}) {
        Write(std::string("V_USER=") + user + "\nV_SERVER=FS1\n");
        EXPECT_EQ(master(), head + user + std::string("\0V_SERVER=FS1\0\0", 15)) << user;
    }
    bool settled = false;
    for (int i = 0; i < 200 && !settled; ++i) {
        struct stat st;
        ASSERT_EQ(::stat(store.c_str(), &st), 0);
        settled = st.st_mtime + 4 < std::time(nullptr) && st.st_ctime + 4 < std::time(nullptr);
        if (!settled) ::usleep(100000);
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(master(), head + "kim" + std::string("\0V_SERVER=FS1\0\0", 15));
    EXPECT_EQ(master(), head + "kim" + std::string("\0V_SERVER=FS1\0\0", 15));
    Write("V_USER=amy\nV_SERVER=FS1\n");
    EXPECT_EQ(master(), head + "amy" + std::string("\0V_SERVER=FS1\0\0", 15)) << "the same size, in place";
}

TEST_F(StoreArena, SetMasterVariable) {
    ASSERT_TRUE(dos::SetMasterVariable("v_user", "amy"));
    ASSERT_TRUE(dos::SetMasterVariable("V_NEW", "x=y"));
    EXPECT_EQ(Read(), "v_user=amy\nV_SERVER=FS1\nV_NEW=x=y\n");
    ASSERT_TRUE(dos::SetMasterVariable("V_SERVER", ""));
    EXPECT_EQ(Read(), "v_user=amy\nV_NEW=x=y\n");
    EXPECT_EQ(dos::MasterStore(), (std::vector<std::string>{"v_user=amy", "V_NEW=x=y"}));
    EXPECT_FALSE(dos::SetMasterVariable("A=B", "1"));
    EXPECT_FALSE(dos::SetMasterVariable("", "1"));
}

TEST_F(StoreArena, LargeStoreCutAtAWholeEntry) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "V_" + std::to_string(1000 + i) + "=" + std::string(200, 'v') + "\n";
    Write(text);
    std::vector<Block> chain = Chain();
    ASSERT_EQ(chain.size(), 5u);
    std::string block = Bytes(chain[2].segment + 1, 0x8000);
    size_t end = block.find(std::string("\0\0", 2));
    ASSERT_NE(end, std::string::npos);
    // Every entry before the end is whole: "V_nnnn=" and 200 characters.
    std::string entries = block.substr(block.find('\0') + 1, end - block.find('\0'));
    EXPECT_EQ(entries.size() % 208, 0u);
    EXPECT_GT(entries.size(), 150u * 208);
}

TEST(Memory, ReadsOutsideAndWordOrder) {
    dos::CustomArena(0x0500, 0x0100);
    const uint8_t bytes[] = {0x34, 0x12, 0xAA};
    dos::PokeMemory(0x1000, 0x10, bytes, sizeof bytes);
    EXPECT_EQ(dos::PeekWord(0x1001, 0), 0x1234);
    EXPECT_EQ(dos::PeekByte(0x1000, 0x12), 0xAA);
    EXPECT_EQ(dos::PeekWord(0xFFFF, 0x10), 0) << "above conventional memory";
    char tail[8];
    std::memset(tail, 'x', sizeof tail);
    dos::PokeMemory(0x9FFF, 0xC, "abcdefgh", 8);  // only 4 bytes fit below A0000h
    dos::ReadMemory(0x9FFF, 0xC, tail, sizeof tail);
    EXPECT_EQ(std::string(tail, 8), std::string("abcd\0\0\0\0", 8));

    dos::Regs r;
    r.ax = 0x5100;
    dos::Int86(0x21, r);
    EXPECT_EQ(r.bx, 0x0500);
    r.ax = 0x5200;
    dos::Int86(0x21, r);
    EXPECT_EQ(dos::PeekWord(r.es, r.bx - 2u), 0x0100);
    dos::StoreArena();
}

TEST(Memory, CustomArenaIsNotRebuilt) {
    kuvtest::TempDir dir{"kuvarena"};
    std::string store = dir.path() + "/env";
    std::ofstream(store) << "V_USER=bob\n";
    ws::LoadProfileText("[dos]\nenvironment=" + store + "\n");
    dos::CustomArena(0x0500, 0x0100);
    dos::WriteMcb(0x0100, 'Z', 0x0500, 0x0010);
    dos::WritePsp(0x0500, 0x0600);
    EXPECT_EQ(dos::WriteEnvironment(0x0600, {"A=1", "B=2"}), 9u);
    EXPECT_EQ(dos::WriteEnvironment(0x0700, {}), 2u);
    std::ofstream(store) << "V_USER=amy\n";
    EXPECT_EQ(Bytes(0x0600, 9), std::string("A=1\0B=2\0\0", 9));
    EXPECT_EQ(dos::PeekByte(0x0100, 0), 'Z');
    EXPECT_EQ(dos::PeekWord(0x0500, 0x2C), 0x0600);
    EXPECT_EQ(dos::PeekWord(0x0500, 0), 0x20CD);
    dos::StoreArena();
    EXPECT_EQ(Chain().size(), 5u) << "back to the arena of the store";
    ws::ResetProfile();
    dos::StoreArena();
}

}  // namespace
