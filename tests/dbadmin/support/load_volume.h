// A volume for the load commands: a database "lib" with the table "books"
// (key ID; TITLE; IMAGE, a BLOB), made by the tool itself, and a working
// directory "work" with a "data" folder for the input files, where the tool
// runs and writes its error files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "qsm/qsm.h"
#include "qsm/section_t.h"

struct LoadVolume {
    TempDir dir;
    std::string vol = dir.file("vol");
    std::string work = dir.file("work");

    LoadVolume();
    // Writes a file below "work" and returns its path relative to it.
    std::string data(const std::string& rel, const std::string& bytes);
    std::string schema(const std::string& name, const std::string& text);
    // The loader schema "load.xml" of a tagged-text load of `file` (below
    // "work") into "books": tags #ID=, #TITLE= and #IMAGE= after
    // "@DOCUMENT".
    std::string tagged_loader(const std::string& file);
    // Runs the tool in "work".
    int run(const std::vector<std::string>& args, std::string& out, const std::string& input = "");
    // Runs it while another process holds an exclusive lock on the file
    // `lock` of the volume ("_db.lock": a running server; "_db.load.books":
    // a load of the table); -1 when the lock could not be taken.
    int runHolding(const std::string& lock, const std::vector<std::string>& args, std::string& out);
    // The stored documents of "books" by key: sections "NAME=value" joined
    // by "|" and, last, "indexed" or "not indexed". Empty when unreadable.
    std::vector<std::string> documents();
    // What the stores of "books" hold (qsm_m::TableTally); a count of
    // ~0ul when the table cannot be opened or read.
    qsm_m::Tally tally();
    // The document frequency of a term of TITLE in a table: 0 when absent,
    // ~0u when the index cannot be read.
    std::uint32_t df(const std::string& table, const std::string& term);
};

// Dates of the run log ("[ " + 24 characters + " ]" at a line's start) and
// elapsed times ("= 0h 0m 1s", ": 0h 0m 1s" at a line's end) as <date>
// and <time>.
std::string undated(const std::string& s);
