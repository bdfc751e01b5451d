#pragma once
// A private record-manager server per test, dataset files on a private drive C:,
// and a second session in a child process that holds a lock for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dataset/btrv.h"
#include "dataset/filelayer.h"
#include "platform/dos/dos.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

namespace fltest {

// One key segment of a create specification.
struct Segment {
    uint16_t position;  // from 1
    uint16_t length;
    uint16_t flags;
    uint8_t type = 0;
};

inline void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

// A create specification: one key per segment (no segmented keys).
inline std::vector<uint8_t> Spec(uint16_t recordLength, const std::vector<Segment>& keys) {
    std::vector<uint8_t> v(16 + 16 * keys.size(), 0);
    Put16(v, 0, recordLength);
    Put16(v, 2, 4096);
    Put16(v, 4, uint16_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        size_t at = 16 + 16 * i;
        Put16(v, at, keys[i].position);
        Put16(v, at + 2, keys[i].length);
        Put16(v, at + 4, keys[i].flags);
        v[at + 10] = keys[i].type;
    }
    return v;
}

inline double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A second record-manager session in a child process (a child of fork() opens a
// session of its own): it takes the lock, says so, holds it for millis, releases
// it and sends the instants around the release.
struct Holder {
    pid_t pid = -1;
    int fd = -1;
};

// "file": an exclusive open of file. "record": a no-wait locked get equal of key
// (key 0) in file.
inline int HoldLock(const char* kind, const std::string& file, const std::string& key, int millis,
                    int fd) {
    uint8_t block[128] = {};
    char buf[256] = {};
    std::snprintf(buf, sizeof buf, "%s", file.c_str());
    uint16_t len = 0;
    bool exclusive = std::strcmp(kind, "file") == 0;
    if (BTRV(0, block, nullptr, &len, buf, int8_t(exclusive ? -4 : 0)) != 0) return 1;
    if (!exclusive) {
        std::vector<uint8_t> record(4096);
        len = uint16_t(record.size());
        std::memset(buf, 0, sizeof buf);
        std::snprintf(buf, sizeof buf, "%s", key.c_str());
        if (BTRV(205, block, record.data(), &len, buf, 0) != 0) return 2;
    }
    if (::write(fd, "L", 1) != 1) return 3;
    ::usleep(useconds_t(millis) * 1000);
    double times[2];
    times[0] = MonotonicSeconds();
    len = 0;
    if (BTRV(1, block, nullptr, &len, nullptr, 0) != 0) return 4;
    times[1] = MonotonicSeconds();
    return ::write(fd, times, sizeof times) == ssize_t(sizeof times) ? 0 : 5;
}

inline Holder StartHolder(const char* kind, const std::string& file, const std::string& key,
                          int millis) {
    Holder h;
    int p[2];
    if (::pipe(p) != 0) return h;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        ::_exit(HoldLock(kind, file, key, millis, p[1]));
    }
    ::close(p[1]);
    h.pid = pid;
    h.fd = p[0];
    return h;
}

// Reads n bytes within the timeout; false when they do not come.
inline bool ReadFrom(Holder& h, void* out, size_t n, int timeoutMs = 30000) {
    size_t got = 0;
    while (got < n) {
        pollfd pfd{h.fd, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
        ssize_t r = ::read(h.fd, static_cast<char*>(out) + got, n - got);
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

inline bool WaitHeld(Holder& h) {
    char c = 0;
    return ReadFrom(h, &c, 1) && c == 'L';
}

// The monotonic instants just before the holder asked for its release and just
// after it was confirmed; -1 when they did not come.
struct Release {
    double begun = -1;
    double done = -1;
};
inline Release ReleaseTime(Holder& h) {
    double t[2];
    if (!ReadFrom(h, t, sizeof t)) return {};
    return {t[0], t[1]};
}

inline void StopHolder(Holder& h) {
    if (h.pid > 0) {
        ::kill(h.pid, SIGKILL);
        ::waitpid(h.pid, nullptr, 0);
        h.pid = -1;
    }
    if (h.fd >= 0) ::close(h.fd);
    h.fd = -1;
}

// Each test: private runtime and data directories, drive C: in a private
// directory, and its own record-manager server, stopped at the end.
class RecordManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.Profile("[dos]\nversion=6.22\n[drives]\nC=" + box.Files() + "\n");
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) oldCwd = cwd;
        ResetDatasetLayer();
        SetDatasetCall(nullptr);
        SetDatasetModeSource(nullptr);
        ASSERT_EQ(box.StartServer(), 0);
        ASSERT_EQ(BTRVPresent(), 1);
    }

    void TearDown() override {
        for (Holder& h : holders) StopHolder(h);
        dos::SetClock({});
        ResetDatasetLayer();
        if (!oldCwd.empty() && ::chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }

    // Host path of a file on drive C:.
    std::string Host(const std::string& name) const { return box.Files() + "/" + name; }

    Holder& Hold(const char* kind, const std::string& file, const std::string& key, int millis) {
        holders.push_back(StartHolder(kind, file, key, millis));
        return holders.back();
    }

    recmgr::testing::Sandbox box;
    std::string oldCwd;
    std::deque<Holder> holders;
};

}  // namespace fltest
