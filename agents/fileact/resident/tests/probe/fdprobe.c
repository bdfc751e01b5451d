/* Descriptor calls that programs make on their own files, checked from inside
 * a process: run with the capture library loaded, they must behave exactly as
 * without it. Prints "ok" and exits 0, or names the first call that failed. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what) {
    printf("failed: %s\n", what);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: fdprobe FILE");
    struct stat in0, after;
    if (fstat(0, &in0) != 0) return fail("fstat 0");
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return fail("open");
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return fail("F_SETFD");
    if (fcntl(fd, F_GETFD) != FD_CLOEXEC) return fail("F_GETFD");
    int high = fcntl(fd, F_DUPFD, 20);
    if (high < 20) return fail("F_DUPFD minimum");
    if (fcntl(high, F_GETFD) != 0) return fail("F_DUPFD clears close-on-exec");
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) return fail("F_GETFL");
    if (fstat(0, &after) != 0 || after.st_ino != in0.st_ino || after.st_dev != in0.st_dev)
        return fail("standard input replaced");
    close(high);
    close(fd);
    puts("ok");
    return 0;
}
