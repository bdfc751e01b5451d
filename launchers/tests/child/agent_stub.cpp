// A stand-in agent for the launcher tests. Each run appends one line to
// runs.log beside its own file: its file name, whether the record manager
// answers, the value of KUV_TEST_MARK and its arguments, separated by 0x1F.
// It exits with the number in the file "<own file>.code" (0 when missing).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dataset/dataset.h"

int main(int argc, char** argv) {
    std::string self = argc > 0 ? argv[0] : "";
    size_t slash = self.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    std::string name = slash == std::string::npos ? self : self.substr(slash + 1);

    const char* mark = std::getenv("KUV_TEST_MARK");
    std::string line = name + "\x1f" + "rm=" + (BTRVPresent() ? "1" : "0") + "\x1f" + "mark=" + (mark ? mark : "");
    for (int i = 1; i < argc; ++i) line += std::string("\x1f") + argv[i];
    line += "\n";
    if (FILE* f = std::fopen((dir + "/runs.log").c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }

    int code = 0;
    if (FILE* f = std::fopen((self + ".code").c_str(), "r")) {
        if (std::fscanf(f, "%d", &code) != 1) code = 0;
        std::fclose(f);
    }
    return code;
}
