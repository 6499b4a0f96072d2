// Section metadata for the query parser: answers, from a private copy of
// one table schema, whether a section exists, what kind it is, how it is
// indexed and whether it drops stop words.
//
// The index-type codes here are the parser's own: every text the table
// below does not list (among them "INDEX_AS_COUNT") is 120, so that such a
// section is refused as a bad index type.
//
// A MetaReru owns its schema copy, or reads a schema its maker keeps alive
// for as long as the MetaReru lives (Borrowing: the retrieval's parser reads
// the table registry's schema, which no request changes while it is
// parsed). The storage handle is only kept, never used. Nothing is shared
// between threads (the sections it has looked up are kept in it, so it is
// not to be read from two threads at once); a server worker keeps one per
// schema from parse to parse and drops it before its table set changes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qsm/table_schema.h"

class rm_m;

enum SECTION_TYPE : std::int32_t {
    QP_SEC_UNDEF = 0,
    QP_SEC_BASIC = 1,
    QP_SEC_VIRTUAL = 2,
    QP_SEC_UNION = 3,
};

// Index-type code of a text that is no known index type.
constexpr unsigned char kQueryUnknownIndexType = 120;

class MetaSection {
public:
    SECTION_TYPE secType = QP_SEC_UNDEF;
    std::string secName;
    std::vector<std::string> srcSecName;  // virtual: its sources
    std::vector<std::string> incSecName;  // union: its members
    unsigned char idxType = 0;
    bool stemming = false;
    bool hanja = false;
    bool stopword = false;
    bool indexBigram = false;
    std::string delimchars;
    std::string delchars;
    std::int32_t idxStartPosition = -1;
    std::int32_t idxEndPosition = -1;

    void clear() { *this = MetaSection(); }
};

class MetaReru {
public:
    MetaReru(rm_m* rm, const Q_TABLE_SCHEMA& schema) : m_rm(rm), m_own(schema) {}
    struct Borrowing {};
    MetaReru(rm_m* rm, const Q_TABLE_SCHEMA& schema, Borrowing) : m_rm(rm), m_table_schema(&schema) {}
    MetaReru(const MetaReru&) = delete;
    MetaReru& operator=(const MetaReru&) = delete;

    int SetTableSchema(const Q_TABLE_SCHEMA& schema) {
        m_own = schema;
        m_table_schema = &m_own;
        m_found.clear();
        return 0;
    }
    // Basic sections first, then virtual, then union; 0, or -1 when no
    // section has the name (the output is then cleared).
    int GetMetaSection(const std::string& name, MetaSection& out) const;
    // The same metadata without a copy: nullptr when no section has the
    // name; else the MetaReru's own, valid while it lives (and its schema is
    // not set again). A parse looks each section up many times.
    const MetaSection* FindMetaSection(const std::string& name) const;
    // True for a stop word of a section that removes them, and for any word
    // of an unknown section.
    bool IsStopword(const std::string& section, const std::string& word) const;
    // Every term counts once.
    int GetTermFrequency(const std::string& section, const std::string& term, int& freq) const;
    static int str2IndexerType(const std::string& text, unsigned char& code);
    static void PrintSchema(const Q_TABLE_SCHEMA& schema);

    rm_m* storage() const { return m_rm; }
    const Q_TABLE_SCHEMA& schema() const { return *m_table_schema; }

private:
    rm_m* m_rm;
    Q_TABLE_SCHEMA m_own;
    const Q_TABLE_SCHEMA* m_table_schema = &m_own;
    // The sections looked up so far, built once each.
    mutable std::deque<MetaSection> m_found;
};
