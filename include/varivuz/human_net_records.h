// Working records of the person network: the people of a group with their
// document counts, jobs and topic counts, and the groups keyed by a person
// name (equal keys keep their insertion order); and the records of the
// name-only grouping.
//
// Plain value types with deep copies; the caller owns every map. Nothing is
// shared between threads.
#pragma once

#include <map>
#include <string>

#include "varivuz/work_records.h"

// The people of a group by name (byte order).
typedef std::map<std::string, RedoMan_t> RedoManInfoList_t;

struct RedoHumanInfo_t {
    bool bMerged = false;  // absorbed by another group
    RedoManInfoList_t nameList;
};

typedef std::multimap<std::string, RedoHumanInfo_t> RedoHumanInfoNet_t;

// The name-only grouping: names with their counts.
typedef std::map<std::string, int> RedoManList_t;

struct RedoHuman_t {
    bool bMerged = false;
    RedoManList_t nameList;
};

typedef std::multimap<std::string, RedoHuman_t> RedoHumanNet_t;
