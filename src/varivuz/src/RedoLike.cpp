// LIKE operands over the memory-resident sections.
#include "varivuz/RedoLike.h"

#include <algorithm>
#include <new>

#include "stores/mem_m.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

// Evaluates a LIKE pattern by scanning values in memory. RedoParser splits the pattern at its
// percent signs into prefix, infix and suffix parts, and RedoLike tests them against the section's
// value in each document of the listed tables. Matches become one rank posting list per table, so
// they can be used like postings from an index. Evaluate must run before Result, which reads the
// stored pattern and section name.
int RedoParser::CheckingLikeCnt(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '%'));
}

// A pattern without a percent sign is refused with -2050. Parts are added to m_termList without
// clearing it, so a parser object should serve one pattern.
int RedoParser::Parsing(const std::string& pattern) {
    const int n = CheckingLikeCnt(pattern);
    if (n == 0) return -2050;
    return n == 1 ? ParsingSingle(pattern) : ParsingDouble(pattern);
}

// "%ab" becomes a suffix, "ab%" a prefix, and "ab%cd" the prefix "ab" followed by the suffix "cd".
// A lone "%" gives an empty suffix, which Matches accepts for any value.
int RedoParser::ParsingSingle(const std::string& pattern) {
    const std::size_t p = pattern.find('%');
    if (p == 0) {
        m_termList.push_back({pattern.substr(1), SUFFIX});
    } else if (p == pattern.size() - 1) {
        m_termList.push_back({pattern.substr(0, p), PREFIX});
    } else {
        m_termList.push_back({pattern.substr(0, p), PREFIX});
        m_termList.push_back({pattern.substr(p + 1), SUFFIX});
    }
    return 0;
}

// "ab%cd%ef" gives prefix "ab", infix "cd" and suffix "ef"; "%ab%cd%" gives two infixes. Two
// adjacent signs, as in "a%%b", leave p equal to start and return -2050. Parts are gathered
// locally, so a refused pattern adds nothing to m_termList.
int RedoParser::ParsingDouble(const std::string& pattern) {
    std::vector<REDOParsingInfo> parts;
    bool passed = false;
    std::size_t start = 0;
    for (std::size_t p = pattern.find('%'); p != std::string::npos; p = pattern.find('%', start)) {
        if (p == 0) {
            passed = true;
            start = 1;
            continue;
        }
        if (p == start) return -2050;
        parts.push_back({pattern.substr(start, p - start), passed ? INFIX : PREFIX});
        passed = true;
        start = p + 1;
    }
    if (start < pattern.size()) parts.push_back({pattern.substr(start), SUFFIX});
    m_termList.insert(m_termList.end(), parts.begin(), parts.end());
    return 0;
}

int RedoParser::Result(std::vector<REDOParsingInfo>& parts) {
    parts = m_termList;
    return 0;
}

bool RedoLike::Matches(const std::vector<REDOParsingInfo>& parts, const std::string& value) {
    if (parts.empty()) return false;
    std::size_t b = 0;
    for (const REDOParsingInfo& part : parts) {
        switch (part.m_type) {
            case RedoParser::SUFFIX: {
                // The last occurrence must end the value: for "cd" in "abcd", at is 2 and 2 + 2
                // equals the length 4.
                const std::size_t at = value.rfind(part.m_strKey);
                if (at == std::string::npos || at + part.m_strKey.size() != value.size()) return false;
                b = at;
                break;
            }
            case RedoParser::PREFIX:
                if (value.compare(0, part.m_strKey.size(), part.m_strKey) != 0) return false;
                b = 0;
                break;
            default: {
                const std::size_t at = value.find(part.m_strKey);
                if (at == std::string::npos || at < b) return false;
                b = at;
            }
        }
    }
    return true;
}

int RedoLike::Evaluate(const std::string& secName, const std::string& Key, std::vector<REDOPostInfo_t>& postList) {
    RedoParser parser;
    int rc = parser.Parsing(Key);
    if (rc != 0) return rc;
    parser.Result(m_Query);
    m_secName = secName;
    return Result(postList);
}

int RedoLike::GetSectionInfo(const std::string& secName, const std::string& Key, REDOBool_t& oneTerm) {
    int rc = Evaluate(secName, Key, oneTerm.m_postInfoList);
    if (rc != 0) return rc;
    oneTerm.m_bLocInfo = false;
    oneTerm.m_secName = secName;
    oneTerm.m_filteringMode = false;
    return 0;
}

// Stops at the first table that is unknown or lacks the section in memory; lists pushed for
// earlier tables remain in postList and still need releasing.
int RedoLike::Result(std::vector<REDOPostInfo_t>& postList) {
    for (const std::string& name : m_tableList) {
        short tid = 0;
        int rc = tablesInfo ? tablesInfo->FindTable(name, tid) : -2102;
        if (rc != 0) return rc;
        const memory_table_t* table = mem_m ? mem_m->MEMDB.get_tableMap(name) : nullptr;
        const memory_section_t* section = table ? table->get_secMap(m_secName) : nullptr;
        if (!section) return -2209;
        // Every slot up to the highest id: after deletions the ids run past
        // the document count.
        std::vector<std::uint32_t> hits;
        const std::uint64_t slots = section->slot_count();
        for (std::uint64_t d = 1; d <= slots; ++d) {
            const std::string value = section->get_secVal(static_cast<q_rec_t>(d));
            if (value == QUARVEL_MEMDB_NOTFOUND) continue;
            if (Matches(m_Query, value)) hits.push_back(static_cast<std::uint32_t>(d));
        }
        REDOPostInfo_t rec;
        rec.m_TID = tid;
        rec.m_totalDF = rec.m_totalTF = static_cast<std::uint32_t>(hits.size());
        // The extra byte keeps the size above zero when nothing matched, and a list with a count
        // of 0 is still added. The nothrow form returns null, which makes the -2907 answer
        // possible. The raw pointer goes into postList, whose holder must free the buffer.
        rec.m_postInfo = new (std::nothrow) char[hits.size() * RankRecordSize + 1];
        if (!rec.m_postInfo) return -2907;
        unsigned pos = 0;
        // A LIKE match has no term counts, so both frequencies are written as 1. Document ids come
        // out in ascending order, as the scan found them.
        for (std::uint32_t d : hits) WritePostRecord(rec.m_postInfo, pos, d, 1u, 1u);
        postList.push_back(rec);
        m_totalDF += rec.m_totalDF;
    }
    return 0;
}
