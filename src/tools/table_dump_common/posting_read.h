// Term-dictionary walks and checked posting reads of the index dumps.
//
// A posting header is checked against its links before it sizes anything:
// its document count must be the sum of its links' and, when locations are
// read, its occurrence count the sum of the links that keep locations; a
// header that disagrees is refused as damaged (-4131), so a damaged
// dictionary never asks for a buffer of its own choosing. Stateless.
#pragma once

#include <db.h>

#include <string>
#include <vector>

#include "qsm/qsm.h"

// Index types whose postings are read without term positions.
bool index_type_without_locations(const std::string& idxType);

// The next term of a dictionary cursor (key only): 0, DB_NOTFOUND after the
// last, or the cursor's error (printed with Berkeley DB's text).
int next_term(DBC* cursor, std::string& term);

struct Postings {
    postsize_t header;
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;  // when read with locations
};

// The header of the term the cursor stands on (fetch_length), checked.
int read_header(qsm_m& q, DBC* cursor, const std::string& term, postsize_t& ps, bool locations);
// The header (read through the cursor) and the postings of the term: 0 or
// the code (not printed).
int read_postings(qsm_m& q, const Q_IDXHandler& idx, DBC* cursor, const std::string& term, bool locations, Postings& p);
// The postings of a header already read (Exact_ResultLength, checked here).
int read_postings(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, bool locations, Postings& p);
