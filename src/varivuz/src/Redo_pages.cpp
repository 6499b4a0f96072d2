// Pages of stored result sets as documents, single documents, the index
// options of a section and pages of a table's primary keys.
#include <chrono>
#include <iostream>
#include <new>

#include "reru/reru.h"
#include "set_page_count.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/Conversion.h"
#include "share/diagnostics.h"

// Fetches one page of hits from the stored set and appends a document for each. A document that
// cannot be read is skipped, so fewer than the page's hits may arrive with a return of 0. A
// failing table lookup ends the page with its code, leaving the documents read so far in docs.
int Redo::DocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                       const std::vector<std::string>& sections, const bool& sys, std::vector<Document_t>& docs) {
    // The trace line's clock and text only when someone reads it.
    const bool traced = !DiagnosticsDiscarded(DiagStream::Out);
    const auto began = traced ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    std::vector<set_post_t> hits;
    int rc = sm->Set_page(setNum, start, SetPageCount(count), hits);
    if (rc != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    try {
        // Reserving for the whole page up front turns a shortage of memory for the list into a
        // code. In that case docs is emptied, including documents the caller already had in it.
        docs.reserve(docs.size() + hits.size());
    } catch (const std::bad_alloc&) {
        docs.clear();
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    bool looked = false;
    short lastTid = 0;
    for (const set_post_t& hit : hits) {
        // The table is looked up only when the id changes from the previous hit, so hits in runs
        // of one table share a lookup. The looked flag forces it for the first hit, whose id could
        // equal lastTid's starting 0.
        if (!looked || hit.TID != lastTid) {
            if ((rc = tablesInfo->FindTable(hit.TID, table, schema)) != 0) return rc;
            looked = true;
            lastTid = hit.TID;
        }
        // Read in place; a document that cannot be read is taken back.
        Document_t& read = docs.emplace_back();
        rc = CR(table, schema, hit.DID, sections, read.sections, read.PK, sys);
        if (rc != 0) {
            docs.pop_back();
            DiagText(DiagStream::Out) << "WARNING:(" << rc << "): Reading Document" << std::endl;
            continue;
        }
        // CR fills the sections and key text; the ids and weight are known only from the hit.
        read.TID = hit.TID;
        read.DID = hit.DID;
        read.Weight = hit.Weight;
    }
    if (traced) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        DiagText(DiagStream::Out) << "Reading doc Time:" << Conversion::DoubleToStr(seconds) << " total doc:" << count
                                  << std::endl;
    }
    return 0;
}

// Unlike DocumentList it replaces what docs held. Set number 0 stands for no stored set and gives
// an empty list with success; otherwise the page starts at hit 0 and leaves system sections out of
// the request.
int Redo::GetTopDocList(const q_rec_t& setNum, const std::vector<std::string>& sections, std::vector<Document_t>& docs,
                        const std::uint32_t& maxCount) {
    docs.clear();
    if (setNum == 0) return 0;
    return DocumentList(setNum, 0, maxCount, sections, false, docs);
}

// Resolves the table by id, then asks for all sections of the document.
int Redo::CR(const short& tid, const q_rec_t& did, std::vector<section_t>& doc, std::string& pk, const bool& sys) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->FindTable(tid, table, schema);
    if (rc != 0) return rc;
    return CR(table, schema, did, {QUARVEL_ALL_SECTIONS}, doc, pk, sys);
}

// Joins the sections of all hits into one flat list with no mark between documents, and drops
// their key texts. Unlike DocumentList, the first failure stops the loop, with the sections of
// earlier hits still in doc.
int Redo::CR(const std::vector<set_post_t>& hits, const std::vector<std::string>& sections, std::vector<section_t>& doc,
             const bool& sys) {
    for (const set_post_t& hit : hits) {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        int rc = tablesInfo->FindTable(hit.TID, table, schema);
        if (rc != 0) return rc;
        std::string pk;
        if ((rc = CR(table, schema, hit.DID, sections, doc, pk, sys)) != 0) return rc;
    }
    return 0;
}

// The named-section counterpart of the reader by ids. An empty section list succeeds without
// reading anything and leaves pk untouched.
int Redo::SectionInfo(const short& tid, const q_rec_t& did, const std::vector<std::string>& sections, const bool& sys,
                      std::vector<section_t>& doc, std::string& pk) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    const int rc = tablesInfo->FindTable(tid, table, schema);
    return rc != 0 ? rc : CR(table, schema, did, sections, doc, pk, sys);
}

int Redo::FindTableInfo(const short& tid, const std::string& section, std::string& idxType, bool& stem, bool& hanja,
                        bool& bigram) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    const int rc = tablesInfo->FindTable(tid, table, schema);
    if (rc != 0) return rc;
    // A generic lambda because basic and virtual sections are different types with the same four
    // option fields. Returning 0 lets each loop finish in one statement.
    auto take = [&](const auto& s) {
        idxType = s.idxType;
        stem = s.stemming;
        hanja = s.hanja;
        bigram = s.indexBigram;
        return 0;
    };
    // Basic sections are searched first, then virtual, then union ones, so a name present in two
    // kinds takes its options from the earlier kind.
    for (const Basic_Section& b : schema.BS)
        if (section == b.secName) return take(b);
    for (const Virtual_Section& v : schema.VS)
        if (section == v.virsecName) return take(v);
    for (const Union_Section& u : schema.US)
        if (section == u.unisecName) {
            // Union sections get this fixed answer; nothing is read from their definition.
            idxType = "INDEX_BY_MA";
            stem = hanja = bigram = false;
            return 0;
        }
    return -2206;
}

// Types 0 and 1 page from the table's first and last key, 2 and 3 page backwards and forwards from
// the given key, and 4 looks up that single key. The flag passed to the page readers is true when
// the start key was just fetched from the table and false when the caller supplied it.
int Redo::PrimaryKey(const int& type, const std::string& tableName, const std::string& key, const int& count,
                     std::vector<std::string>& keys, std::vector<pkentity_t>& entities, short& tid) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->FindTable(tableName, table, schema);
    if (rc != 0) return rc;
    // The id is filled in before any key is read, so tid is set even when the page itself fails or
    // the type is unknown.
    if ((rc = tablesInfo->FindTable(tableName, tid)) != 0) return rc;
    std::string from;
    switch (type) {
        case 0:
            // When the first key cannot be found the page is not read, and the code goes on to the
            // shared trace below.
            if ((rc = rm->FirstPK(table, from)) == 0) rc = rm->NextPKList(table, from, count, true, keys, entities);
            break;
        case 1:
            if ((rc = rm->LastPK(table, from)) == 0) rc = rm->PrevPKList(table, from, count, true, keys, entities);
            break;
        case 2: rc = rm->PrevPKList(table, key, count, false, keys, entities); break;
        case 3: rc = rm->NextPKList(table, key, count, false, keys, entities); break;
        case 4: {
            pkentity_t entity;
            // Key and entity are added together and only on success, which keeps the two lists in
            // step.
            if ((rc = rm->getPKEntity(nullptr, table, key, entity)) == 0) {
                keys.push_back(key);
                entities.push_back(entity);
            }
            break;
        }
        default: return -2904;
    }
    if (rc != 0) DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
    return rc;
}
