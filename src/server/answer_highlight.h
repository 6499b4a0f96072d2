// Highlighting of answered documents and XML nodes: the sections a
// request's display entries name are marked (hit positions or tags around
// the query's terms) or cut to summaries, in place in the answer, before it
// is sent.
//
// The third record carries the terms of the query that made the answered
// result (its `terms`, each with its section, index type name and Hanja
// flag); an empty one marks nothing. One highlighter serves one call;
// nothing is kept between calls.
#pragma once

#include <cstdint>

#include "protocol/ObjectClasses.h"

// The query, extended query, stop words and terms stored with a result set,
// into the third record of the calls below: 0 or the engine's code.
int read_set_terms(uint32_t set_id, Cparameter_t& info);
// As read_set_terms for the request's set, when one of the request's
// display entries marks terms (methods 1 to 4); otherwise nothing is read
// (summaries and plain entries use no term) and the answer is 0.
int read_set_terms_for(const Cparameter_t& request, Cparameter_t& info);

// Every document of the answer's documents.
void processPlainHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info);
// Every document of every group of the answer's document_groups.
void processGroupPlainHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info);
// Every node of the answer's nodes whose search_flag is set.
void processXMLHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info);
