// The volume listing of the index and table-to-file dumps: every database
// of a volume (its "data/*.CAT" catalogs, sorted) with its tables, their
// aliases, kinds, auxiliary-store use, document counts and schemas.
//
// Each database is opened in logging mode (concurrent-store mode when
// `logging` is false) and closed again; with `ids` each table name is
// followed by "[" its id "] ". Output on standard output; the
// Korean words and the aliases in the console's character set.
#pragma once

#include <string>

// The whole listing of the volume directory `dir` (a relative one resolved
// against the working directory): 0, or 1 when it could not be read (its
// message printed).
int show_database_info(const std::string& dir, bool logging = true, bool ids = false);
// The listing mode of the dump programs (-i): without a volume directory
// the program's usage text; the exit status of the run.
int listing_mode(const std::string& dir, void (*usage)());
// The tables of one database: 0, or 1 after the storage manager's text.
int show_each_db_info(const std::string& dir, const std::string& db, bool logging = true, bool ids = false);
