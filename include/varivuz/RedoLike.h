// LIKE operands: the documents whose value of a memory-resident section
// matches a pattern with "%" wildcards, found by scanning the section's
// values in the memory store `mem_m` for every table of the retrieval. The
// pattern is split into parts (prefix, suffix, infix) by RedoParser.
//
// The result is one posting record per table (rank records with tf 1 and
// stf 1, ascending document id, no positions) whose buffers pass to the
// caller. One thread at a time (the memory store is not guarded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "varivuz/REDOBool_t.h"
#include "varivuz/RedoPostRecord.h"

struct REDOParsingInfo {
    std::string m_strKey;
    int m_type = 0;  // 1 suffix, 2 prefix, 3 infix
};

class RedoParser {
public:
    enum { SUFFIX = 1, PREFIX = 2, INFIX = 3 };
    // 0, or -2050 for a pattern without "%" or with an empty part between
    // two of them.
    int Parsing(const std::string& pattern);
    int Result(std::vector<REDOParsingInfo>& parts);
    static int CheckingLikeCnt(const std::string& text);
    int ParsingSingle(const std::string& pattern);
    int ParsingDouble(const std::string& pattern);

    std::vector<REDOParsingInfo> m_termList;
};

class RedoLike : public RedoPostRecord {
public:
    explicit RedoLike(const std::vector<std::string>& tableList) : m_tableList(tableList) {}

    int GetSectionInfo(const std::string& secName, const std::string& Key, REDOBool_t& oneTerm);
    // Parses the pattern and scans the section: the records appended to
    // postList, one per table. The parse's or the scan's code.
    int Evaluate(const std::string& secName, const std::string& Key, std::vector<REDOPostInfo_t>& postList);
    // The scan of m_Query over m_secName: 0, the table lookup's code, -2209
    // for a table or section the memory store does not hold, or -2907.
    int Result(std::vector<REDOPostInfo_t>& postList);
    // The pattern's parts against one value.
    static bool Matches(const std::vector<REDOParsingInfo>& parts, const std::string& value);

    std::vector<REDOParsingInfo> m_Query;
    std::vector<std::string> m_tableList;
    std::string m_secName;
    std::uint32_t m_totalDF = 0;
};
