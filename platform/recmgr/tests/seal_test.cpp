// The sealed link: the handshake on the shared key, sealed frames and their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/recmgr/seal.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace recmgr::seal;

Key KeyOf(char c) {
    kuvtest::TempDir dir("kuvseal");
    const std::string path = dir.path() + "/k";
    std::ofstream(path) << std::string(40, c);
    ::chmod(path.c_str(), 0600);
    Key k;
    EXPECT_EQ(LoadKey(path, k), "");
    return k;
}

// Runs the handshake; true when both sides accept.
bool Handshake(const Key& server, const Key& requester, Channel& s, Channel& r) {
    uint8_t nonce[kNonceBytes], challenge[kChallengeBytes], answer[kAnswerBytes], expected[kProofBytes],
        proof[kProofBytes];
    Challenge(nonce, challenge);
    if (!Answer(requester, challenge, answer, expected, r)) return false;
    if (!Check(server, nonce, answer, proof, s)) return false;
    return SameProof(proof, expected);
}

TEST(Seal, FramesTravelBothWaysAndEachOpensOnce) {
    Key k = KeyOf('a');
    Channel s, r;
    ASSERT_TRUE(Handshake(k, k, s, r));
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> wire;
        const std::string text = "request " + std::to_string(i);
        Seal(r, reinterpret_cast<const uint8_t*>(text.data()), text.size(), wire);
        EXPECT_EQ(wire.size(), kLengthBytes + kMacBytes + text.size());
        EXPECT_EQ(std::string(wire.begin(), wire.end()).find("request"), std::string::npos) << "nothing in the clear";
        uint8_t plain[64];
        size_t n = 0;
        EXPECT_EQ(Unseal(s, wire.data(), wire.size() - 1, plain, sizeof plain, n), 0) << "incomplete";
        ASSERT_EQ(Unseal(s, wire.data(), wire.size(), plain, sizeof plain, n), long(wire.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), n), text);
        // The same frame again (a replay) fails: the count has moved on.
        Channel copy = s;
        EXPECT_EQ(Unseal(copy, wire.data(), wire.size(), plain, sizeof plain, n), -1);
        // The reply direction has keys of its own: a frame sent back the way it came fails.
        std::vector<uint8_t> back;
        Seal(s, plain, n, back);
        Channel wrongWay = s;
        wrongWay.received = wrongWay.sent - 1;
        EXPECT_EQ(Unseal(wrongWay, back.data(), back.size(), plain, sizeof plain, n), -1);
        ASSERT_EQ(Unseal(r, back.data(), back.size(), plain, sizeof plain, n), long(back.size()));
    }
}

TEST(Seal, ChangedShortAndOversizedFramesFail) {
    Key k = KeyOf('a');
    Channel s, r;
    ASSERT_TRUE(Handshake(k, k, s, r));
    const uint8_t text[20] = {1, 2, 3};
    uint8_t plain[64];
    size_t n = 0;
    for (size_t at : {size_t(4), size_t(10), size_t(kLengthBytes + kMacBytes + 19)}) {
        std::vector<uint8_t> wire;
        Channel rr = r, ss = s;
        Seal(rr, text, sizeof text, wire);
        wire[at] ^= 0x40;
        EXPECT_EQ(Unseal(ss, wire.data(), wire.size(), plain, sizeof plain, n), -1) << at;
    }
    std::vector<uint8_t> wire;
    Seal(r, text, sizeof text, wire);
    EXPECT_EQ(Unseal(s, wire.data(), wire.size(), plain, 19, n), -1) << "longer than the reader takes";
    const uint8_t shorter[4] = {15, 0, 0, 0};  // shorter than its check
    EXPECT_EQ(Unseal(s, shorter, sizeof shorter, plain, sizeof plain, n), -1);
}

TEST(Seal, AnotherKeyOrAMalformedChallengeFailsTheHandshake) {
    Key a = KeyOf('a'), b = KeyOf('b');
    Channel s, r;
    EXPECT_FALSE(Handshake(a, b, s, r));
    EXPECT_FALSE(Handshake(b, a, s, r));
    uint8_t nonce[kNonceBytes], challenge[kChallengeBytes], answer[kAnswerBytes], expected[kProofBytes];
    Challenge(nonce, challenge);
    challenge[0] ^= 1;
    EXPECT_FALSE(Answer(a, challenge, answer, expected, r));
    // Two challenges never ask the same.
    uint8_t other[kNonceBytes], second[kChallengeBytes];
    Challenge(other, second);
    EXPECT_NE(std::memcmp(nonce, other, kNonceBytes), 0);
}

TEST(Seal, TheKeyFileMustBeTheOwnersAlone) {
    kuvtest::TempDir dir("kuvseal");
    const std::string path = dir.path() + "/key";
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
        const char* error;  // "" when the key loads
    } cases[] = {
        {"owner only", std::string(32, 'x'), 0600, ""},
        {"read-only", std::string(32, 'x'), 0400, ""},
        {"group may read", std::string(32, 'x'), 0640, "mode 0640 is open to others"},
        {"others may write", std::string(32, 'x'), 0602, "mode 0602 is open to others"},
        {"short", std::string(31, 'x'), 0600, "fewer than 32 bytes"},
        {"empty", "", 0600, "fewer than 32 bytes"},
    };
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        std::ofstream(path) << c.bytes;
        ::chmod(path.c_str(), c.mode);
        Key k;
        const std::string error = LoadKey(path, k);
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        } else {
            EXPECT_EQ(error, "") << c.what;
        }
    }
    // A key that is long: every byte counts.
    std::ofstream(path) << std::string(5000, 'x');
    Key longer, changed;
    ASSERT_EQ(LoadKey(path, longer), "");
    std::ofstream(path) << std::string(4999, 'x') << 'y';
    ASSERT_EQ(LoadKey(path, changed), "");
    EXPECT_NE(std::memcmp(longer.bytes, changed.bytes, kKeyBytes), 0);
    // A symbolic link, a directory, a missing file.
    ::symlink(path.c_str(), (dir.path() + "/link").c_str());
    Key k;
    EXPECT_NE(LoadKey(dir.path() + "/link", k), "");
    EXPECT_NE(LoadKey(dir.path(), k).find("not a regular file"), std::string::npos);
    EXPECT_NE(LoadKey(dir.path() + "/none", k), "");
}

}  // namespace
