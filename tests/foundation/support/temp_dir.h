// A fresh directory under /tmp for one test, removed with its contents when
// the object goes out of scope. Each test owns its own directory, so tests
// running in parallel never share files.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes bytes to a file (test set-up), aborting the test binary on failure.
void writeBytes(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string readBytes(const std::string& path);
