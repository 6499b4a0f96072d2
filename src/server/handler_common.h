// What the request handlers share: the answer's error fields, the error
// text of the online write handlers, the conversion of request sections
// into the data manager's documents and the table a request names by id.
//
// Everything works on the records and the worker's process-wide objects
// (`dm`, `tablesInfo`) that the caller passes or the worker owns; nothing
// is kept between calls.
#pragma once

#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "qsm/section_t.h"

class DataManager;
extern DataManager* dm;

// The error table's text of the code, then, when the detail is not empty,
// " - \"" + detail + "\"".
std::string make_up_error_msg(int code, const std::string& detail);

// Sets the answer's errcode to the code and its errmsg to
// make_up_error_msg(code, detail); returns the code.
int answer_error(Cparameter_t& answer, int code, const std::string& detail = "");

// What a handler answers for the code it got: 0 for 0, otherwise
// answer_error(answer, code).
int answer_result(Cparameter_t& answer, int code);

// The sections in request order as a data-manager document.
std::vector<section_t> to_document(const std::vector<Csection_t>& sections);

// The name of the table with this id in the worker's table set: 0, or
// -2102 for the id 0 and for an id the set does not hold.
int table_name_of(short table_id, std::string& name);
