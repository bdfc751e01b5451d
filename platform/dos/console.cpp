// Key waits on the host terminal or standard input.
#include "platform/dos/console.h"

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace dos {
namespace {

int ReadByte() {
    unsigned char c;
    ssize_t n;
    do n = ::read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

}  // namespace

int WaitKey() {
    std::fflush(stdout);
    termios saved;
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        int c = ReadByte();
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        return c;
    }
    int first = ReadByte();
    int c = first;
    while (c >= 0 && c != '\n') c = ReadByte();
    return first;
}

}  // namespace dos
