// The volume the dump programs read: database "lib" with the table "BOOK"
// (schema "book_s": key ID, a QCHAR[16] indexed as is; TITLE, a token
// section with stop-word removal; NUM, a QINT indexed as a number; NOTE,
// not indexed; eleven stop words) holding the seven documents of
// kBookDocuments with fixed creation and update dates, appended through the
// data manager; and the programs run in a directory of the test's own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"

using Sections = std::vector<std::pair<std::string, std::string>>;

// ID, TITLE, NUM, NOTE of each document, in primary-key order: a Korean
// title, an empty note, a note with a double quote, one with "<", "&" and a
// line break.
extern const std::vector<Sections> kBookDocuments;
inline constexpr const char* kCreated = "20240101093000";
inline constexpr const char* kUpdated = "20240102180000";

struct DumpVolume {
    TempDir dir;
    std::string vol = dir.file("vol");
    std::string work = dir.file("work");

    // With `docs` documents of kBookDocuments (all by default), or none.
    explicit DumpVolume(std::size_t docs = 7);
    int status = 0;  // 0 when the volume was made

    // Runs the built program with the arguments in "work", `input` as its
    // standard input; standard output (and standard error, when asked) kept.
    int run(const std::string& prog, const std::vector<std::string>& args, std::string& out,
            const std::string& input = "", std::string* err = nullptr) const;
    // The documents of "BOOK" in a volume, in primary-key order, each
    // section "NAME=value" (dates left out unless `dates`).
    static std::vector<std::string> documents(const std::string& vol, const std::string& db, bool dates);
};

std::string ProgramPath(const std::string& name);
// The program run with the arguments in `cwd`: its exit status, -1 when it
// did not exit normally.
int RunProgramIn(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& input, std::string& out, std::string* err = nullptr);
