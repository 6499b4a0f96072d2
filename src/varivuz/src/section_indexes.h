// The index of one section opened once in each of a list of registered
// tables, so that the posting headers and postings of many terms are read
// without opening the index again for every term (classification and the
// query of a similar-document search).
//
// Ownership: the indexes opened are this object's and are closed by close()
// or the destructor; table handles and schemas are the registry's copies.
// One object serves one call on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/idx_handler.h"
#include "qsm/postsize_t.h"
#include "qsm/rankinfo_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"

class SectionIndexes {
public:
    struct Table {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        unsigned long docs = 0;  // read by find() when asked for
        Q_IDXHandler idx;
        bool open = false;
    };

    SectionIndexes() = default;
    ~SectionIndexes() { close(); }
    SectionIndexes(const SectionIndexes&) = delete;
    SectionIndexes& operator=(const SectionIndexes&) = delete;

    // Looks the tables up in the registry, with their document counts when
    // `counts`; the first failure's code.
    int find(const std::vector<std::string>& names, bool counts);
    // Opens the section's index in every table (the ones already open are
    // closed first); on a failure none stays open.
    int open(const std::string& section);
    // 0 or the first close failure.
    int close();
    // The term's posting header in table i; df 0 when the term is absent.
    int header(std::size_t i, const std::string& term, postsize_t& ps) const;
    // The term's document count summed over the tables, with each table's
    // header when `heads` is given.
    int df(const std::string& term, std::uint64_t& total, std::vector<postsize_t>* heads = nullptr) const;
    // The postings of a header read from table i, or -2907.
    int postings(std::size_t i, const std::string& term, const postsize_t& ps, std::vector<rankinfo_t>& out) const;

    std::vector<Table> tables;
};
