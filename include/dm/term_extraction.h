// Term extraction of sections: one section value (or the joined values of a
// virtual section's sources) goes through the indexer and comes back as a
// term -> locations map for the index maintenance, or as records handed to a
// term file (dm/document_map.h).
//
// The indexer writes into one process-wide term array of IDX_MAX_TERMS
// records, reserved on first use without touching its pages and kept for
// the life of the process; every extraction overwrites it. Extraction is
// therefore one at a time per process: by the caller's thread, or, during a
// bulk section pass, by the pass's extraction thread alone, into term
// areas of its own (ExtractTermsInto, dm/term_feed.h).
// The maps and containers filled here belong to the caller.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "qsm/qsm.h"

class document_map;

// term text -> its locations in extraction order
typedef std::map<std::string, std::vector<locinfo_t>> term_location_map_t;

// The shared term array (null when it cannot be reserved).
POSTINFO* dm_term_array();

// The value a virtual section's sources give the indexer: their values
// joined by the first delimiter character of the options (a blank without
// one).
std::string JoinedSectionValue(const std::vector<section_t>& sections, const STRUCT_OPTION_IDX& option);

// Runs the indexer over `value` into `terms`, which has room for `capacity`
// records (IDX_MAX_TERMS gives every record an extraction makes): the number
// written, 0 when nothing is to be extracted.
int ExtractTermsInto(const std::string& value, unsigned char code, STRUCT_OPTION_IDX& option, POSTINFO* terms,
                     int capacity);

// The text of a term record: its key up to the NUL (all 256 bytes when the
// key fills its field).
std::string dm_term_text(const POSTINFO& term);

// 0 or -5301 ("Make document map error").
int IndexSection(q_rec_t docid, const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option,
                 mapContainer& index_map);
int IndexSection(q_rec_t docid, const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option,
                 mapContainer& index_map);
// Bulk forms: the records stay in dm_term_array(); their number (0 for an
// empty value), or -5301.
int ExtractTerms(const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option);
int ExtractTerms(const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option);
// Term-file forms: the extracted records go to doc_map.add.
int IndexSection(const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option, document_map& doc_map);
int IndexSection(const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option,
                 document_map& doc_map);

// Appends the locations of the first termCnt records to their terms. 0.
int MakeDocumentMap(const POSTINFO* postInfoList, int termCnt, term_location_map_t& docMap);
