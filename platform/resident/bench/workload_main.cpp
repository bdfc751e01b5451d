// A file-heavy workload for timing a host's hooks: N cycles of create,
// write, close and delete in a directory, each through the C library.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: capture_workload DIRECTORY CYCLES\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long cycles = std::atol(argv[2]);
    const char text[] = "some bytes for the file\n";
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < cycles; ++i) {
        std::string path = dir + "/f" + std::to_string(i % 64) + ".txt";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1) || ::close(fd) != 0 ||
            ::unlink(path.c_str()) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f\n", s);
    return 0;
}
