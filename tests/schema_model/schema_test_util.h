// Small helpers of the schema model tests: a private temporary directory
// per test, whole-file reads and writes, and parsing with captured output.
// Each test owns its directory and parser; nothing is shared between tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <ftw.h>
#include <gtest/gtest.h>

#include "schema/database_schema.h"

namespace schema_test {

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/schema_model_XXXXXX";
        const char* p = mkdtemp(tmpl);
        if (p != nullptr) path_ = p;
    }
    ~TempDir() {
        if (!path_.empty())
            nftw(path_.c_str(), [](const char* f, const struct stat*, int, struct FTW*) { return remove(f); }, 8,
                 FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string fixture(const std::string& name) { return std::string(QUARVEL_TEST_DATA) + "/" + name; }

// A DATABASESCHEMA document around the given commands.
inline std::string doc(const std::string& commands) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>" + commands + "</DATABASESCHEMA>";
}

// A document with one table schema "s" holding the given children.
inline std::string schema_doc(const std::string& children) {
    return doc("<CreateTableSchema name=\"s\">" + children + "</CreateTableSchema>");
}

// Parses a text and returns what the parser printed on standard output.
inline std::string parse_buffer_capturing(DatabaseSchema& p, const std::string& text, int& rc) {
    testing::internal::CaptureStdout();
    rc = p.ParseDatabaseSchemaBuffer(text);
    return testing::internal::GetCapturedStdout();
}

}  // namespace schema_test
