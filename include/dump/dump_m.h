// The dump engine of quarvel_dump: one object per run, holding the parsed
// command line (a flag per option letter, a text per option argument) and
// the tree-store object through which every dump reads the volume.
//
// Each dump member opens the database (in logging mode), reads what it
// shows, closes everything it opened in the reverse order and returns 0, or
// 1 after printing one message line on standard output; it changes nothing
// in the volume. Output goes to standard output, or with flag f to a file
// named by the output text plus the dump's suffix (appended to `output` in
// place, so a second file-writing dump of one run extends the first name).
// Keys, terms and values are printed in EUC-KR.
//
// Ownership: the engine owns its rm_m (made in the constructor, deleted in
// the destructor, which closes nothing). Single-threaded; not shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "reru/rm_m.h"

class dump_m {
public:
    dump_m();
    ~dump_m();
    dump_m(const dump_m&) = delete;
    dump_m& operator=(const dump_m&) = delete;

    // Option letters seen: a schema, c catalog, d documents, i terms,
    // I terms with postings, p primary keys; h, n, x, t, f, r, s: the
    // option with that letter was given.
    bool a_flag = false, c_flag = false, d_flag = false, i_flag = false, I_flag = false, p_flag = false;
    bool h_flag = false, n_flag = false, x_flag = false, t_flag = false, f_flag = false, r_flag = false, s_flag = false;
    // Option arguments by name: "home" (volume directory), "db" (database
    // name), "schema", "table", "output" (output file name), "recid"
    // (record id of one document), "secname" (section name).
    std::string home, db, schema_name, table, output, recid, secname;

    // Sets the flag of an option letter, or the text of an argument name
    // (a later value replaces an earlier one); false for a letter or name
    // the dump tool does not have.
    bool set_flag(char letter);
    bool set_argument(const std::string& name, const std::string& value);

    // The dumps of the command line, each 0 or 1 (after its message):
    // the schema list or, with x, one schema with its sections (-a); the
    // table list or, with t, one table (-c); every document of `table` in
    // key order or, with r, document `recid` (-d); the primary keys (-p);
    // the terms of section `secname` (-i), with postings and positions
    // (-I), or the positions of document `recid` (-I -r).
    int schema();
    int catalog();
    int document();
    int primarykey();
    int term();
    int term_index();
    int document_term_index();

    // Terms of section `secname` of `table` with their document frequency,
    // "[" term "]:(" df ")" a line, for the terms in at least `min_df`
    // documents, in dictionary order; with flag f into output +
    // ".term.frequency".
    int term_frequency(std::uint32_t& min_df);

private:
    std::unique_ptr<rm_m> rm_;
};
