/* A fixed run of file calls in directory DIR, one of each kind the capture
 * library records, for comparing its records with what they must be. Prints
 * "ok" and the sizes of DIR when it was opened and closed (which depend on the
 * file system) and exits 0, or names the first call that failed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int fail(const char* what) {
    printf("failed: %s\n", what);
    return 1;
}

static int start(const char* path, char* const argv[]) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, path, NULL, NULL, argv, environ) != 0) return -1;
    return waitpid(pid, &status, 0) == pid ? 0 : -1;
}

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) return fail("usage: recordprobe DIR");
    char buffer[64];

    /* Created, written, duplicated, committed; the duplicate closed last. */
    int fd = open("a.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "hello", 5) != 5) return fail("create a.txt");
    int dup1 = dup(fd);
    if (dup1 < 0 || write(dup1, "!!", 2) != 2) return fail("dup");
    if (fsync(fd) != 0 || close(fd) != 0 || close(dup1) != 0) return fail("commit and close");

    /* Opened and read three ways. */
    fd = open("a.txt", O_RDONLY);
    struct iovec v = {buffer, 2};
    if (fd < 0 || read(fd, buffer, 3) != 3 || pread(fd, buffer, 2, 0) != 2 || readv(fd, &v, 1) != 2)
        return fail("read a.txt");
    if (close(fd) != 0) return fail("close a.txt");

    /* Streams: written, then read. */
    FILE* f = fopen("b.txt", "w");
    if (!f || fwrite("stream", 1, 6, f) != 6 || fclose(f) != 0) return fail("fopen w");
    f = fopen("b.txt", "r");
    if (!f || fread(buffer, 1, 6, f) != 6 || fclose(f) != 0) return fail("fopen r");

    /* A failed open records nothing. */
    if (open("missing.txt", O_RDONLY) >= 0) return fail("missing.txt is there");

    /* Read and written at once, through a directory handle; a copy between two files. */
    int dir = open(".", O_RDONLY | O_DIRECTORY);
    struct stat dirOpened, dirClosed;
    if (dir < 0 || fstat(dir, &dirOpened) != 0) return fail("open .");
    fd = openat(dir, "a.txt", O_RDWR);
    if (fd < 0 || read(fd, buffer, 1) != 1 || pwrite(fd, "H", 1, 0) != 1) return fail("openat a.txt");
    int out = open("c.txt", O_WRONLY | O_CREAT | O_EXCL, 0600);
    off_t at = 0;
    if (out < 0 || sendfile(out, fd, &at, 7) != 7) return fail("sendfile");
    /* Standard output moved onto c.txt and back: the duplicate replaces a tracked handle. */
    int saved = dup2(1, 20);
    if (saved != 20 || dup2(out, 1) != 1 || dup2(saved, 1) != 1 || close(saved) != 0) return fail("dup2");
    if (close(out) != 0 || close(fd) != 0 || fstat(dir, &dirClosed) != 0 || close(dir) != 0) return fail("close c.txt");

    /* Renamed, made read-only and deleted; a directory removed is no delete. */
    if (rename("b.txt", "d.txt") != 0 || chmod("d.txt", 0444) != 0 || unlink("d.txt") != 0) return fail("rename d.txt");
    if (mkdir("sub", 0755) != 0 || remove("sub") != 0) return fail("remove sub");
    fd = creat("e.txt", 0644);
    struct iovec w = {"vector", 6};
    if (fd < 0 || writev(fd, &w, 1) != 6 || close(fd) != 0 || remove("e.txt") != 0) return fail("creat e.txt");

    /* Program starts, one of them failing. */
    char* const trueArgs[] = {"true", "one", "two", NULL};
    char* const noArgs[] = {"none", NULL};
    if (start("/bin/true", trueArgs) != 0) return fail("start /bin/true");
    if (start("./no-such-program", noArgs) == 0) return fail("no-such-program started");

    printf("ok %ld %ld\n", (long)dirOpened.st_size, (long)dirClosed.st_size);
    return 0;
}
