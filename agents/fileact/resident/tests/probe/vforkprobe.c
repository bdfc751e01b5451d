/* Starts programs the way /bin/sh does, with vfork and execv: first a child
 * that creates FILE.child and ends with _exit without a start; then PROGRAM
 * with the argument "first", a program that does not exist (the child then
 * leaves with _exit), PROGRAM with "second". After the first child and after
 * the starts it writes FILE, which must hold just what it wrote: the
 * descriptors a child opened are not its parent's. Run with the capture
 * library loaded, every start and creation must be recorded. Prints "ok" and
 * exits 0, or names the step that failed. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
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

/* A child that creates a file and ends without a start. */
static int create_in_child(const char* name) {
    pid_t pid = vfork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
        _exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

/* Writes FILE anew; 0 when it then holds exactly what was written. */
static int write_file(const char* name) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "made", 4) != 4) return -1;
    struct stat st;
    int whole = fstat(fd, &st) == 0 && st.st_size == 4;
    close(fd);
    return whole ? 0 : -1;
}

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage: vforkprobe PROGRAM FILE");
    char child[4096];
    snprintf(child, sizeof child, "%s.child", argv[2]);
    if (create_in_child(child) != 0) return fail("child's create");
    if (write_file(argv[2]) != 0) return fail("create after the child");
    if (start(argv[1], "first") != 0) return fail("first start");
    if (start("/nonexistent/program", "never") != 127) return fail("failed start");
    if (start(argv[1], "second") != 0) return fail("second start");
    if (write_file(argv[2]) != 0) return fail("create after the starts");
    puts("ok");
    return 0;
}
