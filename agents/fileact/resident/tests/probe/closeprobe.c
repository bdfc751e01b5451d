/* Closes or replaces descriptors it never opened, as daemons and shells do,
 * and then takes their numbers for a pipe and files of its own, in directory
 * DIR: five ways, each after a file of its own was created (so that the
 * capture library, when loaded, holds descriptors by then). Every file and
 * the pipe must hold just what the probe wrote to them. Prints "ok" and exits
 * 0, or names the first step that failed. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define LOW 3
#define HIGH 63

static int fail(const char* what, const char* way) {
    printf("failed: %s (%s)\n", what, way);
    return 1;
}

/* Creates NAME holding TEXT; 0 when it holds exactly that, open and closed. */
static int make(const char* name, const char* text, int* fdOut) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t n = strlen(text);
    if (fd < 0 || write(fd, text, n) != (ssize_t)n) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size != (off_t)n) return -1;
    if (fdOut) {
        *fdOut = fd;
        return 0;
    }
    if (close(fd) != 0 || stat(name, &st) != 0 || st.st_size != (off_t)n) return -1;
    return 0;
}

static int whole(const char* name, off_t size) {
    struct stat st;
    return stat(name, &st) == 0 && st.st_size == size;
}

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) return fail("usage: closeprobe DIR", "");
    const char* ways[] = {"close", "close_range", "closefrom", "dup2", "dup3"};
    for (int w = 0; w < 5; ++w) {
        const char* way = ways[w];
        char name[64];
        snprintf(name, sizeof name, "before-%s.txt", way);
        if (make(name, "b", NULL) != 0) return fail("before", way);

        int scratch = -1;
        if (w == 0) {
            for (int fd = LOW; fd <= HIGH; ++fd) close(fd);
        } else if (w == 1) {
            if (close_range(LOW, ~0U, 0) != 0) return fail("close_range", way);
        } else if (w == 2) {
            closefrom(LOW);
        } else {
            /* Every number up to HIGH made a descriptor of a scratch file of its own. */
            snprintf(name, sizeof name, "scratch-%s.txt", way);
            if (make(name, "", &scratch) != 0) return fail("scratch", way);
            for (int fd = LOW; fd <= HIGH; ++fd)
                if (fd != scratch && (w == 3 ? dup2(scratch, fd) : dup3(scratch, fd, 0)) != fd)
                    return fail("replace", way);
        }

        /* A pipe (which the library does not see made) and files of its own
         * on the numbers now free, or written through the replaced ones. */
        int p[2];
        if (pipe2(p, O_NONBLOCK) != 0) return fail("pipe", way);
        for (int k = 0; k < 4; ++k) {
            snprintf(name, sizeof name, "after-%s-%d.txt", way, k);
            if (make(name, "after", NULL) != 0) return fail(name, way);
        }
        char c;
        if (read(p[0], &c, 1) != -1) return fail("pipe written to", way);
        close(p[0]);
        close(p[1]);
        if (scratch >= 0) {
            snprintf(name, sizeof name, "scratch-%s.txt", way);
            if (!whole(name, 0)) return fail("scratch written to", way);
            for (int fd = LOW; fd <= HIGH; ++fd) close(fd);
        }
    }
    puts("ok");
    return 0;
}
