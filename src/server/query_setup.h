// The query parser set-up of the retrieval handlers: a request's query (or
// a stored result's query combined with the request's) parsed under the
// schema of the last table named, with the request's parsing options.
//
// The parsed query belongs to the caller and lives for one request. The
// section metadata of the table set's schemas is kept by the worker from
// parse to parse, until the table set is refreshed.
#pragma once

#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "qsm/section_t.h"
#include "query/RureDavar.h"
#include "varivuz/high_section_t.h"

struct ParsedQuery {
    std::vector<RureDavar> nodes;
    std::string extended_query;
    std::vector<high_section_t> high_terms;
    std::vector<section_t> stop_words;
};

// What a stored result set keeps of the query that made it, and the
// combination of that query with a request's.
struct StoredQuery {
    int model = 0;
    std::vector<std::string> tables;
    std::string query;  // the combined query once SET_ReQueryParser ran
    int space_operator = 0;
    int term_expansion = 0;
    int single_char = 0;
    bool order = false;
};

// Parses the request's query: 0, the table check's code (-2100, -2102),
// a parser code (-3xxx), -2400 when the parser failed unexpectedly, or
// -2401 when the query gives no node. `out` is written only on success.
int SET_QueryParser(const Cparameter_t& request, ParsedQuery& out);

// Refreshes the worker's table set (all of it, or the table `tid`): the
// kept section metadata, which points into the schemas it replaces, is
// forgotten first. Every refresh of the table set goes through these.
int RefreshTableSet();
int RefreshTableSet(short tid);

// Reads the stored query of the request's set_id and parses it combined
// with the request's query: the same results as SET_QueryParser, and the
// result-set store's code when the set cannot be read.
int SET_ReQueryParser(const Cparameter_t& request, StoredQuery& stored, ParsedQuery& out);
