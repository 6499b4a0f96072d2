/*
 * Reads term headers and postings of one section across several tables. find() fills the table
 * list, open() then opens that section's index in each entry, and header(), df() and postings()
 * read through the opened handles. The open flag of each entry records which handles close() must
 * release, so every path that replaces handles goes through close() first.
 */
#include "section_indexes.h"

#include <db.h>

#include <iostream>
#include <new>

#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

int SectionIndexes::find(const std::vector<std::string>& names, bool counts) {
    close();
    // Replacing the entries discards their open flags, so the indexes must be closed before this.
    // A failed lookup below leaves the remaining entries default-built, and the list is then not
    // fit for open().
    tables.assign(names.size(), Table());
    for (std::size_t i = 0; i < names.size(); ++i) {
        int rc = tablesInfo->FindTable(names[i], tables[i].table, tables[i].schema);
        if (rc == 0 && counts) rc = rm->DocumentCount(tables[i].table, tables[i].docs);
        if (rc != 0) return rc;
    }
    return 0;
}

int SectionIndexes::open(const std::string& section) {
    close();
    for (Table& t : tables) {
        const int rc = rm->OpenIndex(t.table, t.schema, section, bt_compare_t(0), t.idx);
        if (rc != 0) {
            DiagText(DiagStream::Out) << "OpenIndex:" << rm->err_msg(rc) << std::endl;
            // The table that failed has its flag still false, so only the indexes opened before it
            // are closed.
            close();
            return rc;
        }
        t.open = true;
    }
    return 0;
}

int SectionIndexes::close() {
    int first = 0;
    for (Table& t : tables) {
        if (!t.open) continue;
        // Cleared before the call, so an index whose close fails is not closed a second time by a
        // later close() or the destructor.
        t.open = false;
        const int rc = rm->CloseIndex(t.idx);
        if (rc != 0) {
            DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
            if (first == 0) first = rc;
        }
    }
    return first;
}

int SectionIndexes::header(std::size_t i, const std::string& term, postsize_t& ps) const {
    ps = postsize_t();
    const int rc = rm->Exact_ResultLength(tables[i].idx, term, ps);
    // An absent term is a normal answer: the header is reset and 0 returned, so df() simply adds
    // nothing for this table.
    if (rc == DB_NOTFOUND) {
        ps = postsize_t();
        return 0;
    }
    if (rc != 0) DiagText(DiagStream::Out) << "Exact_Result:" << rm->err_msg(rc) << std::endl;
    return rc;
}

int SectionIndexes::df(const std::string& term, std::uint64_t& total, std::vector<postsize_t>* heads) const {
    total = 0;
    if (heads) heads->assign(tables.size(), postsize_t());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        postsize_t ps;
        const int rc = header(i, term, ps);
        if (rc != 0) return rc;
        total += ps.df;
        if (heads) (*heads)[i] = std::move(ps);
    }
    return 0;
}

int SectionIndexes::postings(std::size_t i, const std::string& term, const postsize_t& ps,
                             std::vector<rankinfo_t>& out) const {
    try {
        // The read below writes into this buffer as raw bytes, so ps must be the header of the
        // same term in the same table.
        out.assign(ps.df, rankinfo_t());
    } catch (const std::bad_alloc&) {
        return -2907;
    }
    const int rc = rm->Exact_Result(tables[i].idx, term, ps, reinterpret_cast<char*>(out.data()));
    if (rc != 0) DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
    return rc;
}
