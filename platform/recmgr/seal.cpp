// The sealed link: the shared key, the challenge and answer, sealed frames.
#include "platform/recmgr/seal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recmgr::seal {
namespace {

static_assert(crypto_secretbox_MACBYTES == kMacBytes && crypto_secretbox_KEYBYTES == kKeyBytes);

void Init() {
    static const int ok = sodium_init();
    (void)ok;
}

// A keyed hash of a label and both nonces.
void Derive(const Key& key, const char* label, const uint8_t serverNonce[kNonceBytes],
            const uint8_t clientNonce[kNonceBytes], uint8_t out[32]) {
    crypto_generichash_state st;
    crypto_generichash_init(&st, key.bytes, sizeof key.bytes, 32);
    crypto_generichash_update(&st, reinterpret_cast<const uint8_t*>(label), std::strlen(label) + 1);
    crypto_generichash_update(&st, serverNonce, kNonceBytes);
    crypto_generichash_update(&st, clientNonce, kNonceBytes);
    crypto_generichash_final(&st, out, 32);
}

void NonceOf(uint64_t count, uint8_t nonce[crypto_secretbox_NONCEBYTES]) {
    std::memset(nonce, 0, crypto_secretbox_NONCEBYTES);
    for (int i = 0; i < 8; ++i) nonce[i] = uint8_t(count >> (8 * i));
}

void Keys(const Key& key, const uint8_t serverNonce[kNonceBytes], const uint8_t clientNonce[kNonceBytes],
          bool server, Channel& c) {
    uint8_t toServer[32], toClient[32];
    Derive(key, "kuv record manager: requester to server", serverNonce, clientNonce, toServer);
    Derive(key, "kuv record manager: server to requester", serverNonce, clientNonce, toClient);
    std::memcpy(c.sendKey, server ? toClient : toServer, kKeyBytes);
    std::memcpy(c.receiveKey, server ? toServer : toClient, kKeyBytes);
    c.sent = c.received = 0;
    sodium_memzero(toServer, sizeof toServer);
    sodium_memzero(toClient, sizeof toClient);
}

}  // namespace

std::string LoadKey(const std::string& path, Key& out) {
    Init();
    const std::string what = "key file " + path + ": ";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return what + std::strerror(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return what + "not a regular file";
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        return what + "not the user's own";
    }
    if (st.st_mode & 077) {
        ::close(fd);
        return what + "mode " + mode + " is open to others; it must be readable by its owner only (chmod 600)";
    }
    // Every byte of the file counts.
    crypto_generichash_state hash;
    crypto_generichash_init(&hash, nullptr, 0, sizeof out.bytes);
    uint8_t buf[4096];
    size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            sodium_memzero(buf, sizeof buf);
            return what + std::strerror(err);
        }
        if (n == 0) break;
        crypto_generichash_update(&hash, buf, size_t(n));
        total += size_t(n);
    }
    ::close(fd);
    sodium_memzero(buf, sizeof buf);
    if (total < kKeyBytes) return what + "holds fewer than 32 bytes";
    crypto_generichash_final(&hash, out.bytes, sizeof out.bytes);
    return "";
}

void Challenge(uint8_t nonce[kNonceBytes], uint8_t out[kChallengeBytes]) {
    Init();
    randombytes_buf(nonce, kNonceBytes);
    const uint32_t magic = kChallengeMagic;
    std::memcpy(out, &magic, 4);
    std::memcpy(out + 4, nonce, kNonceBytes);
}

bool Answer(const Key& key, const uint8_t challenge[kChallengeBytes], uint8_t out[kAnswerBytes],
            uint8_t expected[kProofBytes], Channel& channel) {
    Init();
    uint32_t magic;
    std::memcpy(&magic, challenge, 4);
    if (magic != kChallengeMagic) return false;
    const uint8_t* serverNonce = challenge + 4;
    uint8_t* clientNonce = out;
    randombytes_buf(clientNonce, kNonceBytes);
    Derive(key, "kuv record manager: requester proof", serverNonce, clientNonce, out + kNonceBytes);
    Derive(key, "kuv record manager: server proof", serverNonce, clientNonce, expected);
    Keys(key, serverNonce, clientNonce, false, channel);
    return true;
}

bool Check(const Key& key, const uint8_t nonce[kNonceBytes], const uint8_t answer[kAnswerBytes],
           uint8_t proof[kProofBytes], Channel& channel) {
    Init();
    uint8_t want[kProofBytes];
    Derive(key, "kuv record manager: requester proof", nonce, answer, want);
    if (!SameProof(want, answer + kNonceBytes)) return false;
    Derive(key, "kuv record manager: server proof", nonce, answer, proof);
    Keys(key, nonce, answer, true, channel);
    return true;
}

bool SameProof(const uint8_t a[kProofBytes], const uint8_t b[kProofBytes]) { return crypto_verify_32(a, b) == 0; }

void Seal(Channel& channel, const uint8_t* plain, size_t length, std::vector<uint8_t>& out) {
    const size_t at = out.size();
    const uint32_t sealed = uint32_t(length + kMacBytes);
    out.resize(at + kLengthBytes + sealed);
    std::memcpy(out.data() + at, &sealed, kLengthBytes);
    uint8_t nonce[crypto_secretbox_NONCEBYTES];
    NonceOf(channel.sent++, nonce);
    crypto_secretbox_easy(out.data() + at + kLengthBytes, plain, length, nonce, channel.sendKey);
}

long Unseal(Channel& channel, const uint8_t* in, size_t have, uint8_t* plain, size_t maxPlain, size_t& length) {
    if (have < kLengthBytes) return 0;
    uint32_t sealed;
    std::memcpy(&sealed, in, kLengthBytes);
    if (sealed < kMacBytes || sealed - kMacBytes > maxPlain) return -1;
    if (have < kLengthBytes + sealed) return 0;
    uint8_t nonce[crypto_secretbox_NONCEBYTES];
    NonceOf(channel.received, nonce);
    if (crypto_secretbox_open_easy(plain, in + kLengthBytes, sealed, nonce, channel.receiveKey) != 0) return -1;
    ++channel.received;
    length = sealed - kMacBytes;
    return long(kLengthBytes + sealed);
}

}  // namespace recmgr::seal
