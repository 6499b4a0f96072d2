// The conversions between the engine's result records and the message
// protocol's object records that the two server facades (QRedo, XRedo)
// share. Each appends one output record per input record, in input order;
// a field it does not name keeps the output record's default.
//
// Plain functions over values: the caller owns both lists; nothing is
// shared between threads.
#pragma once

#include <vector>

#include "protocol/ObjectClasses.h"
#include "qsm/section_t.h"
#include "varivuz/high_section_t.h"
#include "varivuz/result_records.h"

// Name and value only.
void C_Section(const std::vector<section_t>& in, std::vector<Csection_t>& out);
// The same, taking the texts over from a list the caller no longer needs.
void C_Section(std::vector<section_t>&& in, std::vector<Csection_t>& out);
// Name, value, the index type's name and the Hanja-to-Hangul flag.
void C_HighTerm(const std::vector<high_section_t>& in, std::vector<Csection_t>& out);
// Back from a client's sections: name and value, length 0.
void C_BackSection(const std::vector<Csection_t>& in, std::vector<section_t>& out);
// Ids, weight (as a 32-bit float), primary key and sections; server id 0.
void C_Document(const std::vector<Document_t>& in, std::vector<Cdocument_t>& out);
void C_Document(std::vector<Document_t>&& in, std::vector<Cdocument_t>& out);
// Category or topic text and its weight as a 32-bit float.
void C_Knowledge(const std::vector<QDocument_t>& in, std::vector<Cknowledge_document_t>& out);
