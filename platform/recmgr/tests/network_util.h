#pragma once
// Test support for server mode: one btrieve server listening on the loopback
// address, workstations with their own runtime directory and brequest, and
// callers that speak to a record manager's socket or, with the key, straight
// to the server's TCP port.
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/net/lan.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/request.h"
#include "platform/recmgr/seal.h"
#include "platform/recmgr/status.h"
#include "platform/recmgr/tcp.h"
#include "platform/testing/lan.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

extern char** environ;

namespace nettest {

using recmgr::testing::RunResult;
using recmgr::testing::Sandbox;

inline int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A machine of the test: its runtime directory and workstation profile.
struct Machine {
    std::string run;      // XDG_RUNTIME_DIR
    std::string profile;  // KUV_HOST
    std::string Socket() const { return run + "/kuv/btrieve.sock"; }
    std::vector<std::string> Env() const { return {"XDG_RUNTIME_DIR=" + run, "KUV_HOST=" + profile}; }
};

// Writes raw frames to a record manager's socket: a session of its own, whatever the process's.
class Session {
public:
    explicit Session(const std::string& socketPath) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.c_str());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    virtual ~Session() {
        if (fd_ >= 0) ::close(fd_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool Up() const { return fd_ >= 0; }

    int16_t Call(int16_t op, void* pos, void* data, uint16_t* length, const void* key, int8_t keyNumber) {
        recmgr::Outgoing o;
        int early = recmgr::PrepareCall(op, pos, data, length, const_cast<void*>(key), keyNumber, 255, o);
        if (early >= 0) return int16_t(early);
        std::vector<uint8_t> frame(reinterpret_cast<uint8_t*>(&o.header),
                                   reinterpret_cast<uint8_t*>(&o.header) + sizeof o.header);
        auto add = [&](const void* p, size_t n) {
            frame.insert(frame.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        };
        if (o.header.flags & recmgr::kFramePosition) add(o.position, recmgr::kPositionBlockSize);
        add(o.key, o.keyCount);
        add(o.data, o.dataCount);
        if (!Transact(frame)) return recmgr::kNotLoaded;
        return Unpack(pos, data, length, const_cast<void*>(key));
    }

    // An open or create of path as it stands (a network form, or a host path longer
    // than a caller's key buffer holds), with a position block when pos is given.
    int16_t CallPath(int16_t op, uint8_t* pos, const std::string& path, const std::vector<uint8_t>& data = {},
                     int8_t keyNumber = 0) {
        recmgr::RequestHeader h{};
        h.magic = recmgr::kRequestMagic;
        h.operation = op;
        h.keyNumber = keyNumber;
        h.flags = pos ? recmgr::kFramePosition : 0;
        h.keyBytes = uint16_t(path.size());
        h.dataLength = h.dataBytes = uint16_t(data.size());
        std::vector<uint8_t> frame(reinterpret_cast<uint8_t*>(&h), reinterpret_cast<uint8_t*>(&h) + sizeof h);
        if (pos) frame.insert(frame.end(), pos, pos + recmgr::kPositionBlockSize);
        frame.insert(frame.end(), path.begin(), path.end());
        frame.insert(frame.end(), data.begin(), data.end());
        if (!Transact(frame)) return recmgr::kNotLoaded;
        return Unpack(pos, nullptr, nullptr, nullptr);
    }

protected:
    Session() = default;
    virtual bool Transact(const std::vector<uint8_t>& frame) {
        if (fd_ < 0 || ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) return false;
        reply_.resize(sizeof(recmgr::ReplyHeader));
        if (!ReadAll(fd_, reply_.data(), reply_.size())) return false;
        recmgr::ReplyHeader r;
        std::memcpy(&r, reply_.data(), sizeof r);
        size_t rest = ((r.flags & recmgr::kFramePosition) ? recmgr::kPositionBlockSize : 0) + r.keyBytes + r.dataBytes;
        reply_.resize(sizeof r + rest);
        return ReadAll(fd_, reply_.data() + sizeof r, rest);
    }
    int16_t Unpack(void* pos, void* data, uint16_t* length, void* key) {
        recmgr::ReplyHeader r;
        std::memcpy(&r, reply_.data(), sizeof r);
        const uint8_t* p = reply_.data() + sizeof r;
        if (r.flags & recmgr::kFramePosition) {
            if (pos) std::memcpy(pos, p, recmgr::kPositionBlockSize);
            p += recmgr::kPositionBlockSize;
        }
        if (r.keyBytes && key) std::memcpy(key, p, r.keyBytes);
        p += r.keyBytes;
        if (r.dataBytes && data) std::memcpy(data, p, r.dataBytes);
        if (length) *length = r.dataLength;
        return r.status;
    }
    static bool ReadAll(int fd, uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t got = ::recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= size_t(got);
        }
        return true;
    }
    int fd_ = -1;
    std::vector<uint8_t> reply_;
};

// A requester's connection straight to the server, with the key: its frames
// carry network paths as they stand.
class SealedSession : public Session {
public:
    SealedSession(int port, const recmgr::seal::Key& key) {
        fd_ = recmgr::tcp::Connect("127.0.0.1:" + std::to_string(port), 3000);
        uint8_t challenge[recmgr::seal::kChallengeBytes], expected[recmgr::seal::kProofBytes],
            proof[recmgr::seal::kProofBytes];
        if (fd_ < 0 || !ReadAll(fd_, challenge, sizeof challenge) ||
            !recmgr::seal::Answer(key, challenge, answer_, expected, channel_) ||
            ::send(fd_, answer_, sizeof answer_, MSG_NOSIGNAL) != ssize_t(sizeof answer_) ||
            !ReadAll(fd_, proof, sizeof proof) || !recmgr::seal::SameProof(proof, expected)) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
        }
    }
    int Fd() const { return fd_; }
    const uint8_t* AnswerSent() const { return answer_; }
    recmgr::seal::Channel& Channel() { return channel_; }

    // Opens or creates a file named in network form.
    int16_t OpenNetwork(uint8_t* pos, const std::string& network, int8_t mode = 0) {
        return CallPath(recmgr::kOpOpen, pos, network, {}, mode);
    }

protected:
    bool Transact(const std::vector<uint8_t>& frame) override {
        std::vector<uint8_t> sealed;
        recmgr::seal::Seal(channel_, frame.data(), frame.size(), sealed);
        if (fd_ < 0 || ::send(fd_, sealed.data(), sealed.size(), MSG_NOSIGNAL) != ssize_t(sealed.size())) return false;
        uint8_t head[4];
        if (!ReadAll(fd_, head, 4)) return false;
        uint32_t n;
        std::memcpy(&n, head, 4);
        if (n > recmgr::kMaxReply + 16) return false;
        std::vector<uint8_t> in(4 + n);
        std::memcpy(in.data(), head, 4);
        if (!ReadAll(fd_, in.data() + 4, n)) return false;
        reply_.resize(recmgr::kMaxReply);
        size_t length = 0;
        if (recmgr::seal::Unseal(channel_, in.data(), in.size(), reply_.data(), reply_.size(), length) <= 0)
            return false;
        reply_.resize(length);
        return true;
    }

private:
    recmgr::seal::Channel channel_;
    uint8_t answer_[recmgr::seal::kAnswerBytes] = {};
};

// True when the peer closes the connection within ms milliseconds.
inline bool ClosedWithin(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

// The world of the tests: the LAN with FS1's volume SYS, the shared key, the
// server machine (btrieve listening on a free loopback port), two workstations.
class World {
public:
    Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string key = box.Dir() + "/shared.key";
    int port = FreePort();
    Machine server{box.Dir() + "/server-run", box.Dir() + "/server.ini"};
    Machine station[2] = {{box.Dir() + "/ws1-run", box.Dir() + "/ws1.ini"},
                          {box.Dir() + "/ws2-run", box.Dir() + "/ws2.ini"}};

    World() {
        lan.Write();
        ::mkdir(Volume("DATA").c_str(), 0755);
        WriteKey(key, std::string(32, 'k'));
        std::ofstream(server.profile) << "[network]\nlan=" << lan.Path() << "\n[recmgr]\nlisten=127.0.0.1:" << port
                                      << "\nkey=" << key << "\n";
        for (Machine& m : station)
            std::ofstream(m.profile) << "[network]\nlan=" << lan.Path() << "\n[recmgr]\nserver=127.0.0.1:" << port
                                     << "\nkey=" << key << "\n";
        for (const Machine* m : {&server, &station[0], &station[1]}) ::mkdir(m->run.c_str(), 0700);
    }
    ~World() {
        for (const Machine* m : {&station[0], &station[1], &server}) Kill(*m, SIGTERM);
        Use(Machine{box.Dir() + "/run", box.Dir() + "/host.ini"});
    }

    static void WriteKey(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
        std::ofstream(path) << bytes;
        ::chmod(path.c_str(), mode);
    }
    recmgr::seal::Key Key() const {
        recmgr::seal::Key k;
        EXPECT_EQ(recmgr::seal::LoadKey(key, k), "");
        return k;
    }
    // A path below FS1's volume SYS.
    std::string Volume(const std::string& rel) const { return lan.Volume("fs1/sys") + "/" + rel; }

    // This process calls as the machine does.
    void Use(const Machine& m) {
        recmgr::Disconnect();
        ::setenv("XDG_RUNTIME_DIR", m.run.c_str(), 1);
        ::setenv("KUV_HOST", m.profile.c_str(), 1);
        ws::ResetProfile();
        lan::ForgetLan();
    }

    RunResult RunOn(const Machine& m, std::vector<std::string> argv, const std::string& input = "") {
        Use(m);
        return box.Run(std::move(argv), input);
    }
    int StartServer() {
        RunResult r = RunOn(server, {"btrieve", "/m:48", "/p:4096", "/u:4", "/e"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode;
    }
    int StartRequester(int i) {
        RunResult r = RunOn(station[i], {"brequest", "/d:4096", "/s:20", "/r:20", "/l"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode;
    }
    int StartAll() {
        int rc = StartServer();
        for (int i = 0; i < 2; ++i) rc |= StartRequester(i);
        return rc;
    }

    static pid_t PidOf(const Machine& m) {
        std::ifstream in(m.run + "/kuv/btrieve.pid");
        long pid = 0;
        if (!(in >> pid) || pid <= 0 || !Sandbox::Alive(pid_t(pid))) return 0;
        return pid_t(pid);
    }
    static bool Kill(const Machine& m, int sig) {
        pid_t pid = PidOf(m);
        if (pid == 0) return true;
        ::kill(pid, sig);
        for (int i = 0; i < 1000 && Sandbox::Alive(pid); ++i) Sandbox::Sleep(5);
        if (Sandbox::Alive(pid)) ::kill(pid, SIGKILL);
        return !Sandbox::Alive(pid);
    }

    // A program started on a machine, with more variables; Wait gives its exit code.
    pid_t Spawn(const Machine& m, const std::vector<std::string>& argv, const std::vector<std::string>& vars = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        std::vector<std::string> more = m.Env();
        more.insert(more.end(), vars.begin(), vars.end());
        for (const std::string& v : more) {
            const std::string name = v.substr(0, v.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(v);
        }
        std::vector<char*> args, envp;
        std::string program = box.Bin(argv[0]);
        args.push_back(program.data());
        std::vector<std::string> a(argv.begin() + 1, argv.end());
        for (auto& s : a) args.push_back(s.data());
        args.push_back(nullptr);
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, args.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace nettest
