// The client's StreetTalk encodings and decoders, on literal bytes: counted
// strings with their pad byte and their limits, word lists, name lists, text
// blocks, every value type, login lists, and replies that run short or hold
// a count over its list's limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netlib/vines/client/transport.h"
#include "netlib/vines/client/wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Fill(size_t n, uint8_t from) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i);
    return b;
}

TEST(VinesWire, Encodings) {
    VinesWriter w;
    w.Word(0x1234);
    w.Long(0x01020304);
    w.Counted("ABC", 63);          // odd: a zero after it
    w.Counted("ABCD", 63);         // even: none
    w.Counted("", 63);
    w.Counted(std::string(70, 'x').c_str(), 63);  // cut to its limit
    const uint16_t selection[7] = {0, 1, 2, 9, 9, 9, 9};
    w.WordList(selection);
    const uint16_t many[7] = {5, 9, 1, 2, 3, 4, 5};
    w.WordList(many);              // at most five words
    w.WordList(nullptr);
    const char* names[2] = {"X", "YZ"};
    w.NameList(names, 2, 63);
    w.TextBlock("hey", 3);         // no pad
    const Bytes want = Cat({Bytes(12, 0),
                            {0x12, 0x34, 0x01, 0x02, 0x03, 0x04},
                            {0x00, 0x03, 'A', 'B', 'C', 0x00},
                            {0x00, 0x04, 'A', 'B', 'C', 'D'},
                            {0x00, 0x00},
                            {0x00, 0x3F},
                            Bytes(63, 'x'),
                            {0x00},
                            {0x00, 0x00, 0x00, 0x01, 0x00, 0x02},
                            {0x00, 0x05, 0x00, 0x05, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05},
                            {0x00, 0x00, 0x00, 0x00},
                            {0x00, 0x02, 0x00, 0x01, 'X', 0x00, 0x00, 0x02, 'Y', 'Z'},
                            {0x00, 0x03, 'h', 'e', 'y'}});
    EXPECT_EQ(w.Bytes(), want);
    uint16_t length = 0;
    uint8_t* taken = w.Take(&length);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(Bytes(taken, taken + length), want);
    std::free(taken);
    EXPECT_EQ(w.Bytes(), Bytes(want.size(), 0)) << "the writer's own copy is cleared";
}

TEST(VinesWire, CountedStringsKeepTheirLimitAndSkipTheWholeLength) {
    // Type 2: a word, a name of 70 characters (63 kept), a word that follows it.
    Bytes b = Cat({{0x00, 0x02, 0x00, 0x01, 0x00, 0x46}, Bytes(70, 'n'), {0x00, 0x09}, Fill(16, 1), {0x00, 0x01, 'T', 0x00}});
    VinesReader in(b.data(), b.size());
    VinesValue v{};
    ASSERT_EQ(VinesDecodeValue(in, &v), 0);
    EXPECT_EQ(std::string(v.t2.name), std::string(63, 'n'));
    EXPECT_EQ(v.t2.word1, 9);
    EXPECT_EQ(v.t2.block[15], 16);
    EXPECT_STREQ(v.t2.text, "T");
}

TEST(VinesWire, EveryValueType) {
    VinesDecodeStatus() = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        uint16_t want;
        void (*check)(const VinesValue&);
    } cases[] = {
        {"type 1",
         Cat({{0x00, 0x01, 0x00, 0x11, 0x00, 0x01, 'N', 0x00, 0x00, 0x22}, Fill(48, 0x40), {0xAA, 0xBB, 0xCC, 0xDD},
              {0x00, 0x00, 0x01, 0x00, 0x00, 0x33}, Fill(6, 0x90), {0xEE, 0xFF}, {0x00, 0x44, 0x12, 0x34, 0x56, 0x78},
              {0x00, 0x55}, Fill(6, 0xA0)}),
         0,
         [](const VinesValue& v) {
             EXPECT_EQ(v.t1.word0, 0x11);
             EXPECT_STREQ(v.t1.name, "N");
             EXPECT_EQ(v.t1.word1, 0x22);
             EXPECT_EQ(v.t1.blocks[0][0], 0x40);
             EXPECT_EQ(v.t1.blocks[2][15], 0x40 + 47);
             EXPECT_EQ(v.t1.bytes0[0], 0xAA);  // bytes as they are
             EXPECT_EQ(v.t1.bytes1[1], 0xDD);
             EXPECT_EQ(v.t1.value0, 0x100u);   // 32-bit values turned around
             EXPECT_EQ(v.t1.word2, 0x33);
             EXPECT_EQ(v.t1.six0[5], 0x95);
             EXPECT_EQ(v.t1.bytes2[0], 0xEE);
             EXPECT_EQ(v.t1.word3, 0x44);
             EXPECT_EQ(v.t1.value1, 0x12345678u);
             EXPECT_EQ(v.t1.word4, 0x55);
             EXPECT_EQ(v.t1.six1[0], 0xA0);
         }},
        {"type 3", {0x00, 0x03, 0x00, 0x07, 0x00, 0x03, 'A', 'B', 'C', 0x00}, 0,
         [](const VinesValue& v) {
             EXPECT_EQ(v.t3.word, 7);
             EXPECT_STREQ(v.t3.name, "ABC");
         }},
        {"type 4", {0x00, 0x04, 0x01, 0x2C, 0x00, 0x02, 'A', 'B'}, 0,
         [](const VinesValue& v) {
             EXPECT_EQ(v.t3.word, 300);
             EXPECT_STREQ(v.t3.name, "AB");
         }},
        {"type 5", {0x00, 0x05, 0x00, 0x02, 0x00, 0x01, 'X', 0x00, 0x00, 0x02, 'Y', 'Z'}, 0,
         [](const VinesValue& v) {
             EXPECT_EQ(v.list.count, 2);
             EXPECT_STREQ(v.list.names[0], "X");
             EXPECT_STREQ(v.list.names[1], "YZ");
         }},
        {"type 5 of fifteen", Cat({{0x00, 0x05, 0x00, 0x0F}, Cat({{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00},
                                                                  {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00},
                                                                  {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x01, 'L', 0x00}})}),
         0, [](const VinesValue& v) {
             EXPECT_EQ(v.list.count, 15);
             EXPECT_STREQ(v.list.names[14], "L");
         }},
        {"type 5 of sixteen", Cat({{0x00, 0x05, 0x00, 0x10}, Bytes(32, 0)}), kVinesBadReply,
         [](const VinesValue& v) { EXPECT_EQ(v.list.count, 0) << "no count that was never decoded"; }},
        {"type 6 of eleven", Cat({{0x00, 0x06, 0x00, 0x0B}, Bytes(22, 0)}), kVinesBadReply,
         [](const VinesValue& v) { EXPECT_EQ(v.list.count, 0); }},
        {"type 6 of ten", Cat({{0x00, 0x06, 0x00, 0x0A}, Bytes(20, 0)}), 0,
         [](const VinesValue& v) { EXPECT_EQ(v.list.count, 10); }},
        {"a name list that runs short", {0x00, 0x05, 0x00, 0x03, 0x00, 0x01, 'X', 0x00}, kVinesBadReply,
         [](const VinesValue& v) { EXPECT_EQ(v.list.count, 0); }},
        {"type 7", {0x00, 0x07, 0x12, 0x34}, 0, [](const VinesValue& v) { EXPECT_EQ(v.type, 7); }},
        {"type 8", {0x00, 0x08, 0x00, 0x03, 'a', 'b', 'c'}, 0,
         [](const VinesValue& v) {
             ASSERT_EQ(v.t8.length, 3);
             EXPECT_EQ(std::memcmp(v.t8.data, "abc", 3), 0);
         }},
        {"type 8 cut short", {0x00, 0x08, 0x00, 0x05, 'a', 'b'}, kVinesBadReply,
         [](const VinesValue& v) {
             EXPECT_EQ(v.t8.length, 0);
             EXPECT_EQ(v.t8.data, nullptr);
         }},
        {"type 9", {0x00, 0x09, 0x00, 0x02, 'N', 'M', 0x00, 0x02, 0x00, 0x01, 'a', 0x00, 0x00, 0x01, 'b', 0x00}, 0,
         [](const VinesValue& v) {
             EXPECT_STREQ(v.t9.name, "NM");
             EXPECT_EQ(v.t9.count, 2);
             EXPECT_STREQ(v.t9.texts[1], "b");
         }},
        {"type 9 of four", {0x00, 0x09, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
         kVinesBadReply, [](const VinesValue& v) { EXPECT_EQ(v.t9.count, 0); }},
        {"type 10",
         Cat({{0x00, 0x0A, 0x00, 0x01, 0x00, 0x01, 't', 0x00}, Fill(16, 0x10), {0x00, 0x02, 'u', 'v'},
              {0x00, 0x03, 'w', 'x', 'y', 0x00}, {0x00, 0x00, 0x00, 0x01}, Bytes(24, 0), {0xFF, 0xFF, 0xFF, 0xFE}}),
         0,
         [](const VinesValue& v) {
             EXPECT_EQ(v.t10.count, 1);
             EXPECT_STREQ(v.t10.texts[0], "t");
             EXPECT_EQ(v.t10.block[15], 0x1F);
             EXPECT_STREQ(v.t10.text63, "uv");
             EXPECT_STREQ(v.t10.text127, "wxy");
             EXPECT_EQ(v.t10.values[0], 1u);
             EXPECT_EQ(v.t10.values[7], 0xFFFFFFFEu);
         }},
        {"type 10 of four", {0x00, 0x0A, 0x00, 0x04}, kVinesBadReply, [](const VinesValue& v) { EXPECT_EQ(v.t10.count, 0); }},
        {"type 10 cut short", Cat({{0x00, 0x0A, 0x00, 0x00}, Fill(16, 0), {0x00, 0x00, 0x00, 0x00}, Bytes(30, 0)}),
         kVinesBadReply, [](const VinesValue& v) { EXPECT_EQ(v.t10.values[0], 0u); }},
        {"no type at all", {0x00}, kVinesBadReply, [](const VinesValue&) {}},
    };
    for (const Case& c : cases) {
        VinesReader in(c.bytes.data(), c.bytes.size());
        VinesValue v;
        std::memset(&v, 0xA5, sizeof v);
        EXPECT_EQ(VinesDecodeValue(in, &v), c.want) << c.what;
        c.check(v);
        if (v.type == 8 && !c.want) std::free(v.t8.data);
    }
}

TEST(VinesWire, LoginLists) {
    const Bytes entry = Cat({{0x00, 0x01}, Fill(16, 0x30), {0x00, 0x00, 0x01, 0x02}});
    VinesLoginList list;
    Bytes b = Cat({{0x00, 0x02}, entry, {0x00, 0x07}, entry, {0x00, 0x08}});
    VinesReader in(b.data(), b.size());
    ASSERT_EQ(VinesDecodeLogins(in, &list, true), 0);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[0].word, 1);
    EXPECT_EQ(list.entries[0].address[15], 0x3F);
    EXPECT_EQ(list.entries[0].value, 0x102u);
    EXPECT_EQ(list.entries[0].flags, 7);
    EXPECT_EQ(list.entries[1].flags, 8);
    // The older form: no last word; it is taken as 1.
    b = Cat({{0x00, 0x01}, entry});
    VinesReader older(b.data(), b.size());
    ASSERT_EQ(VinesDecodeLogins(older, &list, false), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].flags, 1);
    // Twelve entries are over the limit of eleven; a short list is cut short.
    for (Bytes bad : {Cat({{0x00, 0x0C}, Bytes(12 * 24, 0)}), Cat({{0x00, 0x02}, entry, {0x00, 0x01}})}) {
        VinesReader r(bad.data(), bad.size());
        list.count = 5;
        EXPECT_EQ(VinesDecodeLogins(r, &list, true), kVinesBadReply);
        EXPECT_EQ(list.count, 0);
    }
}

}  // namespace
