// One node record of a regenerated XML document: the node's new number in
// the document and its tagged-text record ("@DOCUMENT" and one "#NAME=value"
// line per section). Reru::GenerateQuarvelDocument hands them back children
// first; the caller sorts them by number (compareQuarvelRecord) to have
// document order. Plain values owned by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

struct _QuarvelRecord {
    std::int32_t id = 0;
    std::string text;

    _QuarvelRecord() = default;
    _QuarvelRecord(std::int32_t i, std::string t) : id(i), text(std::move(t)) {}
    _QuarvelRecord(const _QuarvelRecord&) = default;
    _QuarvelRecord& operator=(const _QuarvelRecord&) = default;
    ~_QuarvelRecord() = default;
};

inline bool compareQuarvelRecord(const _QuarvelRecord& a, const _QuarvelRecord& b) { return a.id < b.id; }
