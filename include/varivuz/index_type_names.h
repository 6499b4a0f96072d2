// The retrieval engine's index type table: the names of the index types as
// schemas and messages write them and the one-byte codes the engine keeps in
// its records and passes to the indexer. Unlike the foundation's table
// (share/index_type.h) it does not know "INDEX_AS_COUNT", and the empty
// name stands for an unknown type (code 120).
//
// A constant table; the lookups are stateless and thread-safe.
#pragma once

#include <string>

struct QuarvelIndexTypeEntry {
    const char* name;
    unsigned char code;
};

constexpr int QUARVEL_INDEX_TYPE_COUNT = 13;
constexpr unsigned char QUARVEL_UNKNOWN_INDEX_TYPE = 120;

extern const QuarvelIndexTypeEntry g_indexType[QUARVEL_INDEX_TYPE_COUNT];

// The code of the first entry with exactly that name; 120 for none.
unsigned char Convert2IDXType(const std::string& name);
// The name of the first entry with that code; "BAD_QUARVEL_INDEX_TYPE" for
// none (120 gives the empty name).
std::string Convert2idxtype(unsigned char code);
// True when an entry has exactly that name (the empty name included).
bool ValidIndexType(const std::string& name);
