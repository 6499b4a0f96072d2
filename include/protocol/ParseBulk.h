// Scanners of the two bulk answers (GET_BULK_DOCUMENTS_FROM_RESULT and
// RETRIEVE_BULK_GROUPBY): one forward pass of substring searches over the
// answer text, with no XML tree, filling only the fields those answers
// carry. Elements must come in the order the server writes them. Problems
// are reported only through the record's errcode and errmsg (-1004, -1009);
// both return 0, and a null answer leaves the record untouched. Stateless.
#pragma once

#include "protocol/ObjectClasses.h"

int ParseBulkResultDocuments(const char* answer, Cparameter_t& record);
int ParseBulkGroupBy(const char* answer, Cparameter_t& record);
