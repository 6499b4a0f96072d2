// Helpers of the program tests: the built programs run in a directory of
// the test's choosing, and small volumes built from schema command text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dm/data_manager.h"

// The built program of that name (src/tools/<name>/<name>).
std::string ToolPath(const std::string& name);

// Runs the program with the arguments in directory `cwd` (empty: the
// test's own), standard output into `out` and standard error into `err`
// (when given); the exit status, or -1 when it did not exit normally.
int RunTool(const std::string& name, const std::vector<std::string>& args, std::string& out,
            const std::string& cwd = "", std::string* err = nullptr);

// The table schema of the given children in a schema command file
// ("<CreateTableSchema name=schema ...>children</CreateTableSchema>").
Q_TABLE_SCHEMA SchemaFromText(const std::string& children, bool xml, const std::string& name = "s");

// Makes database `db` in `vol` (an existing directory) holding one table
// per (table, schema) pair, and leaves it closed: 0 or the failing code.
int MakeVolume(const std::string& vol, const std::string& db,
               const std::vector<std::pair<std::string, Q_TABLE_SCHEMA>>& tables, bool logging);

std::vector<section_t> Doc(const std::vector<std::pair<std::string, std::string>>& pairs);
