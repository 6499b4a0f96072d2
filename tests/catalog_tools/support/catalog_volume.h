// The volume the catalog program tests work on: database "db" with schema
// S1 (key ID, sections TITLE and BODY with options, virtual section ALL,
// union TXT, three stop words), schema S2 (alias "second", auxiliary store
// of segment size 1000, one section NOTE, nothing else), tables A and B
// (S1) and C (S2, Korean alias) with a few documents, and the user entry
// NOTE beside the version entry; data/fixture.cat is its printed catalog.
// The volume is left closed, in concurrent-store mode, with a "temp"
// directory.
#pragma once

#include <string>
#include <vector>

#include "common/test_files.h"

struct CatalogVolume {
    TempDir dir;
    std::string vol = dir.file("vol");
    std::string work = dir.file("work");
    int status = 0;  // 0 when the volume was made

    CatalogVolume();

    // The built program run with the arguments in "work"; standard output
    // (and standard error, when asked) kept.
    int run(const std::string& prog, const std::vector<std::string>& args, std::string& out,
            std::string* err = nullptr) const;
    // What a table holds, as text: its documents, its own schema copy and
    // its catalog entry; empty for a table that cannot be opened.
    std::string table_image(const std::string& table) const;
    // The catalog file's bytes.
    std::string catalog() const { return ReadFileBytes(vol + "/data/db.CAT"); }
};

// The expected print of the fixture.
std::string FixtureText();
