/* Starts programs the way /bin/sh does, with vfork and execv: PROGRAM with
 * the argument "first", a program that does not exist (the child then leaves
 * with _exit), PROGRAM with "second"; then creates FILE. Run with the capture
 * library loaded, every start and the creation must be recorded. Prints "ok"
 * and exits 0, or names the step that failed. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

static int fail(const char* what) {
    printf("failed: %s\n", what);
    return 1;
}

/* The child's exit code, or -1. */
static int start(const char* program, const char* arg) {
    char* argv[] = {(char*)program, (char*)arg, NULL};
    pid_t pid = vfork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(program, argv);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: vforkprobe PROGRAM FILE");
    if (start(argv[1], "first") != 0) return fail("first start");
    if (start("/nonexistent/program", "never") != 127) return fail("failed start");
    if (start(argv[1], "second") != 0) return fail("second start");
    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return fail("create");
    close(fd);
    puts("ok");
    return 0;
}
