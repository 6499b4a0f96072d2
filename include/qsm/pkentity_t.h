// One primary-key entry: the document id and whether the document's
// sections are in the section indexes. Stored as 8 bytes: id (uint32 LE),
// indexed byte, 3 zero bytes.
//
// A plain value.
#pragma once

#include "qsm/qsm_define.h"

class pkentity_t {
public:
    q_rec_t DID;
    bool indexed;

    pkentity_t() : DID(0), indexed(false) {}
    pkentity_t(q_rec_t did, bool idx) : DID(did), indexed(idx) {}
};

static_assert(sizeof(pkentity_t) == 8, "primary-key entries are 8 bytes");
