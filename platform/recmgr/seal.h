#pragma once
// The sealed link between a requester and a record-manager server over TCP.
//
// Both ends hold one shared key (a file readable only by its owner). A connection
// starts with a challenge and answer on it:
//
//   server -> requester  "KVS1", server nonce (32 bytes)
//   requester -> server  requester nonce (32), its proof (32)
//   server -> requester  the server's proof (32)
//
// A proof is a keyed hash of its side's label and both nonces; the keys of the
// two directions are derived the same way, so every connection has keys of its
// own and nothing recorded from another connection is accepted. After the
// handshake every frame is sealed (XSalsa20-Poly1305): a 4-byte little-endian
// length of the sealed bytes, then the sealed bytes, whose nonce is the count
// of frames sent before in that direction. A frame that fails its check ends
// the connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recmgr::seal {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 32;
constexpr size_t kProofBytes = 32;
constexpr size_t kChallengeBytes = 4 + kNonceBytes;
constexpr size_t kAnswerBytes = kNonceBytes + kProofBytes;
constexpr size_t kMacBytes = 16;
constexpr size_t kLengthBytes = 4;
constexpr uint32_t kChallengeMagic = 0x3153564B;  // "KVS1"

struct Key {
    uint8_t bytes[kKeyBytes] = {};
};

// Reads the shared key from a file of at least 32 bytes (its bytes are hashed
// into the key). The file must be a regular file of the effective user that
// nobody else may read or write. "" on success, else why not ("key file F:
// mode 0644 is open to others; it must be readable by its owner only").
std::string LoadKey(const std::string& path, Key& out);

// One direction's key and frame count each way.
struct Channel {
    uint8_t sendKey[kKeyBytes] = {};
    uint8_t receiveKey[kKeyBytes] = {};
    uint64_t sent = 0;
    uint64_t received = 0;
};

// The server's challenge: fills nonce and the bytes to send.
void Challenge(uint8_t nonce[kNonceBytes], uint8_t out[kChallengeBytes]);
// The requester's answer to a challenge; false when the challenge is malformed.
// expected receives the proof the server must send back.
bool Answer(const Key& key, const uint8_t challenge[kChallengeBytes], uint8_t out[kAnswerBytes],
            uint8_t expected[kProofBytes], Channel& channel);
// The server's check of an answer; on success fills its own proof and the channel.
bool Check(const Key& key, const uint8_t nonce[kNonceBytes], const uint8_t answer[kAnswerBytes],
           uint8_t proof[kProofBytes], Channel& channel);
// Compares proofs in constant time.
bool SameProof(const uint8_t a[kProofBytes], const uint8_t b[kProofBytes]);

// Appends the sealed frame of plain to out.
void Seal(Channel& channel, const uint8_t* plain, size_t length, std::vector<uint8_t>& out);
// Opens the sealed frame at the start of in (have bytes): 0 while it is incomplete,
// -1 when its length exceeds maxPlain or it fails its check, else the bytes it
// took; its plain bytes go to plain (maxPlain bytes), their count to length.
long Unseal(Channel& channel, const uint8_t* in, size_t have, uint8_t* plain, size_t maxPlain, size_t& length);

}  // namespace recmgr::seal
