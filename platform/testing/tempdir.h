#pragma once
// Test support: a private temporary directory that lives as long as the object.
//
//   kuvtest::TempDir dir("kuvdos");   // makes /tmp/kuvdosXXXXXX, mode 0700
//   std::ofstream(dir.path() + "/a.txt") << "x";
//   // the destructor removes the directory and everything in it
//
// Header-only.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kuvtest {

class TempDir {
public:
    // Makes a new directory /tmp/<prefix>XXXXXX, readable by its owner only;
    // throws std::system_error when it cannot.
    explicit TempDir(std::string_view prefix) {
        std::string pattern = "/tmp/" + std::string(prefix) + "XXXXXX";
        std::vector<char> tmpl(pattern.begin(), pattern.end());
        tmpl.push_back('\0');
        if (!::mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = tmpl.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's absolute path, without a trailing slash.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace kuvtest
