// Files and directories of one test: a fresh directory under /tmp that is
// removed with its contents when the object goes out of scope, and whole-file
// reads and writes for fixtures. Each test owns its own directory, so tests
// running in parallel never share files. Shared by every test executable.
#pragma once

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty only when the directory could not be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Creates or truncates the file with exactly these bytes; throws
// std::runtime_error on failure, which fails the test that set it up.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The paths of the files in a directory (names not beginning with '.'), in
// name order; empty when it cannot be read. Fuzzing corpora are replayed so.
std::vector<std::string> ListFiles(const std::string& dir);
