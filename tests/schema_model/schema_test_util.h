// Small helpers of the schema model tests: fixture paths, command documents
// and parsing with captured output (temporary directories and whole-file
// reads and writes come from common/test_files.h).
// Each test owns its directory and parser; nothing is shared between tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "common/test_files.h"
#include "schema/database_schema.h"

namespace schema_test {

using ::TempDir;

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
