// recmgr_remote_bench: one record-manager call through brequest to a btrieve
// server on the loopback address, against the same call to a local btrieve.
// The rounds alternate between the two; the closing lines give the medians.
//
//   recmgr_remote_bench [--rounds=N] [--calls=N]
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/net/lan.h"
#include "platform/recmgr/bench/bench_util.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/seal.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/tcp.h"
#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

using namespace recmgr;

namespace {

constexpr uint32_t kRecords = 1000;

using bench::Machine;
using bench::OwnDir;
using bench::SpecBytes;
using bench::Use;

bool Fill(const std::string& path, uint8_t* pos) {
    std::vector<uint8_t> spec = SpecBytes();
    uint16_t len = uint16_t(spec.size());
    if (Call(kOpCreate, nullptr, spec.data(), &len, const_cast<char*>(path.c_str()), 0) != kOk) return false;
    len = 0;
    if (Call(kOpOpen, pos, nullptr, &len, const_cast<char*>(path.c_str()), 0) != kOk) return false;
    for (uint32_t i = 0; i < kRecords; ++i) {
        uint8_t rec[64] = {};
        std::memcpy(rec, &i, 4);
        uint8_t key[256] = {};
        len = sizeof rec;
        if (Call(kOpInsert, pos, rec, &len, key, 0) != kOk) return false;
    }
    return true;
}

// Nanoseconds per call of calls get-equals (and as many locked reads with their updates).
double GetEquals(uint8_t* pos, int calls) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        uint32_t k = uint32_t(i * 7919) % kRecords;
        uint8_t key[256] = {}, rec[64];
        std::memcpy(key, &k, 4);
        uint16_t len = sizeof rec;
        if (Call(kOpGetEqual, pos, rec, &len, key, 0) != kOk) return -1;
    }
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                      .count()) / calls;
}

double Updates(uint8_t* pos, int calls) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
        uint32_t k = uint32_t(i * 7919) % kRecords;
        uint8_t key[256] = {}, rec[64];
        std::memcpy(key, &k, 4);
        uint16_t len = sizeof rec;
        if (Call(kOpGetEqual + kLockNoWaitBias, pos, rec, &len, key, 0) != kOk) return -1;
        ++rec[10];
        len = sizeof rec;
        if (Call(kOpUpdate, pos, rec, &len, key, 0) != kOk) return -1;
    }
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                      .count()) / (2.0 * calls);
}

// A requester's connection straight to the server, as brequest makes it: what the
// link itself costs, without the hop through the requester.
class Direct {
public:
    bool Connect(int port, const std::string& keyFile, const std::string& network) {
        seal::Key key;
        if (!seal::LoadKey(keyFile, key).empty()) return false;
        fd_ = tcp::Connect("127.0.0.1:" + std::to_string(port), 3000);
        uint8_t challenge[seal::kChallengeBytes], answer[seal::kAnswerBytes], expected[seal::kProofBytes],
            proof[seal::kProofBytes];
        if (fd_ < 0 || !Read(challenge, sizeof challenge) || !seal::Answer(key, challenge, answer, expected, ch_) ||
            ::send(fd_, answer, sizeof answer, MSG_NOSIGNAL) != ssize_t(sizeof answer) || !Read(proof, sizeof proof) ||
            !seal::SameProof(proof, expected))
            return false;
        RequestHeader h{};
        h.magic = kRequestMagic;
        h.operation = kOpOpen;
        h.flags = kFramePosition;
        h.keyBytes = uint16_t(network.size());
        std::vector<uint8_t> f(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        f.insert(f.end(), pos_, pos_ + sizeof pos_);
        f.insert(f.end(), network.begin(), network.end());
        return Transact(f) == kOk;
    }
    double GetEquals(int calls) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            uint32_t k = uint32_t(i * 7919) % kRecords;
            RequestHeader h{};
            h.magic = kRequestMagic;
            h.operation = kOpGetEqual;
            h.flags = kFramePosition;
            h.dataLength = 64;
            h.keyBytes = 4;
            std::vector<uint8_t> f(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
            f.insert(f.end(), pos_, pos_ + sizeof pos_);
            f.insert(f.end(), reinterpret_cast<uint8_t*>(&k), reinterpret_cast<uint8_t*>(&k) + 4);
            if (Transact(f) != kOk) return -1;
        }
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                          .count()) / calls;
    }
    ~Direct() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    bool Read(uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t got = ::recv(fd_, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    int16_t Transact(const std::vector<uint8_t>& frame) {
        out_.clear();
        seal::Seal(ch_, frame.data(), frame.size(), out_);
        if (::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL) != ssize_t(out_.size())) return kNotLoaded;
        uint8_t head[4];
        if (!Read(head, 4)) return kNotLoaded;
        uint32_t n;
        std::memcpy(&n, head, 4);
        if (n > kMaxReply + seal::kMacBytes) return kNotLoaded;
        in_.resize(4 + n);
        std::memcpy(in_.data(), head, 4);
        if (!Read(in_.data() + 4, n)) return kNotLoaded;
        plain_.resize(kMaxReply);
        size_t len = 0;
        if (seal::Unseal(ch_, in_.data(), in_.size(), plain_.data(), plain_.size(), len) <= 0) return kNotLoaded;
        ReplyHeader r;
        std::memcpy(&r, plain_.data(), sizeof r);
        if (r.flags & kFramePosition) std::memcpy(pos_, plain_.data() + sizeof r, sizeof pos_);
        return r.status;
    }
    int fd_ = -1;
    seal::Channel ch_;
    uint8_t pos_[kPositionBlockSize] = {};
    std::vector<uint8_t> out_, in_, plain_;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7, calls = 20000;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0) rounds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--calls=", 8) == 0 && std::atoi(argv[i] + 8) > 0) calls = std::atoi(argv[i] + 8);
        else {
            std::fprintf(stderr, "recmgr_remote_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    testing::Sandbox box(OwnDir());
    kuvtest::Lan lan(box.Dir() + "/lan");
    lan.Write();
    const std::string key = bench::MakeSharedKey(box.Dir());
    const int port = bench::BenchPort();
    Machine local{box.Dir() + "/run", box.Dir() + "/host.ini"};
    const Machine server = bench::MakeMachine(box.Dir(), "server", lan.Path(), "listen", port, key);
    const Machine station = bench::MakeMachine(box.Dir(), "ws", lan.Path(), "server", port, key);

    Use(local);
    if (box.StartServer() != 0) {
        std::fprintf(stderr, "recmgr_remote_bench: the local btrieve did not start\n");
        return 1;
    }
    Use(server);
    auto rs = box.Run({"btrieve", "/m:48", "/p:4096", "/u:4", "/e"});
    Use(station);
    auto rq = box.Run({"brequest", "/d:4096", "/s:20", "/r:20", "/l"});
    if (rs.exitCode != 0 || rq.exitCode != 0) {
        std::fprintf(stderr, "recmgr_remote_bench: server or requester did not start: %s%s\n", rs.err.c_str(),
                     rq.err.c_str());
        return 1;
    }

    const std::string localFile = box.Files() + "/LOCAL_0D.B", remoteFile = lan.Volume("fs1/sys") + "/REMOTE0D.B";
    uint8_t pos[128] = {};
    Use(local);
    if (!Fill(localFile, pos)) return 1;
    Use(station);
    if (!Fill(remoteFile, pos)) {
        std::fprintf(stderr, "recmgr_remote_bench: filling the file through the requester failed\n");
        return 1;
    }
    Direct direct;
    if (!direct.Connect(port, key, "FS1/SYS:REMOTE0D.B")) {
        std::fprintf(stderr, "recmgr_remote_bench: the direct connection to the server failed\n");
        return 1;
    }
    std::vector<double> lg, rg, lu, ru, dg;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            Use(side == 0 ? local : station);
            const std::string& f = side == 0 ? localFile : remoteFile;
            uint16_t len = 0;
            if (Call(kOpOpen, pos, nullptr, &len, const_cast<char*>(f.c_str()), 0) != kOk) return 1;
            GetEquals(pos, calls / 10);  // warm up
            (side == 0 ? lg : rg).push_back(GetEquals(pos, calls));
            (side == 0 ? lu : ru).push_back(Updates(pos, calls / 2));
        }
        dg.push_back(direct.GetEquals(calls));
        std::fprintf(stderr, "round %d: get equal %.1f / %.1f us (%.1f straight to the server), "
                     "locked read + update %.1f / %.1f us a call\n",
                     round + 1, lg.back() / 1000, rg.back() / 1000, dg.back() / 1000, lu.back() / 1000, ru.back() / 1000);
    }
    std::printf("\nmedians of %d rounds of %d calls, us a call\n", rounds, calls);
    std::printf("%-28s %12s %12s %8s %8s\n", "operation", "local", "requester", "ratio", "goal");
    auto row = [](const char* what, double a, double b) {
        std::printf("%-28s %12.1f %12.1f %8.2f %8s\n", what, a / 1000, b / 1000, a > 0 ? b / a : 0, "<= 3.00");
    };
    row("get equal", Median(lg), Median(rg));
    row("locked read and update", Median(lu), Median(ru));
    std::printf("%-28s %12.1f %12.1f %8.2f   (the sealed link alone, no requester in between)\n",
                "get equal, straight to server", Median(lg) / 1000, Median(dg) / 1000,
                Median(lg) > 0 ? Median(dg) / Median(lg) : 0);

    for (const Machine* m : {&station, &server}) {
        Use(*m);
        uint16_t len = 0;
        Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
    }
    Use(*&station);
    Disconnect();
    // The server's own stop: a local session asks for it.
    Use(server);
    uint16_t len = 0;
    Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
    Use(local);
    return 0;
}
