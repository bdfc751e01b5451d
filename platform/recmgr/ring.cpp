// Making and taking the memory a local caller shares with whoever serves it, and passing it on a socket.
#include "platform/recmgr/ring.h"

#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace recmgr::ring {

void* Make(int& fd) {
    fd = ::memfd_create("kuv-call", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return nullptr;
    void* p = MAP_FAILED;
    if (::ftruncate(fd, off_t(kBytes)) == 0 && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        fd = -1;
        return nullptr;
    }
    ControlOf(p)->magic = kControlMagic;
    ControlOf(p)->bytes = uint32_t(kBytes);
    return p;
}

void* Take(int fd) {
    if (fd < 0) return nullptr;
    void* p = MAP_FAILED;
    struct stat st{};
    // Sealed against shrinking: memory that went away under a mapping would kill its reader.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kBytes)) {
        const int seals = ::fcntl(fd, F_GET_SEALS);
        if (seals >= 0 && (seals & F_SEAL_SHRINK)) p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    ::close(fd);
    if (p == MAP_FAILED) return nullptr;
    if (ControlOf(p)->magic != kControlMagic || ControlOf(p)->bytes != kBytes) {
        ::munmap(p, kBytes);
        return nullptr;
    }
    return p;
}

void Unmap(void* memory) {
    if (memory) ::munmap(memory, kBytes);
}

long Receive(int socket, void* buffer, size_t size, int& passed) {
    iovec iov{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const long got = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    if (got < 0) return got;
    for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm; cm = CMSG_NXTHDR(&msg, cm)) {
        if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS) continue;
        for (size_t k = 0; k < (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++k) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(cm) + k * sizeof(int), sizeof fd);
            if (passed < 0) passed = fd;
            else ::close(fd);
        }
    }
    return got;
}

long Send(int socket, const void* bytes, size_t size, int fd) {
    iovec iov{const_cast<void*>(bytes), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* cm = CMSG_FIRSTHDR(&msg);
        cm->cmsg_level = SOL_SOCKET;
        cm->cmsg_type = SCM_RIGHTS;
        cm->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(cm), &fd, sizeof fd);
    }
    long sent;
    do sent = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

}  // namespace recmgr::ring
