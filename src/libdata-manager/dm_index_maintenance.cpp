// Index maintenance of one document: which sections are indexed and in
// which order, their indexer options, the stop-word switch around flagged
// sections, change detection on update and the calls into the storage
// manager's index operations.
#include <cstdio>

#include "share/diagnostics.h"
#include "dm/data_manager.h"
#include "dm/term_extraction.h"
#include "dm_stopword_scope.h"

namespace {

// The match is exact: only the keyword DO_NOT_INDEX switches a section off. Any other keyword,
// even one the index-type table does not know, counts as indexed.
bool indexed(const char* idxType) { return std::string(idxType) != "DO_NOT_INDEX"; }

// Both positions are inclusive, so 3 and 7 give start 3 and len 5. A start of -1 means that no
// range is set, and opt is left as it came in.
void fill_range(int start, int end, STRUCT_OPTION_IDX& opt) {
    if (start == -1) return;
    opt.idx_offset[0].start = static_cast<std::uint16_t>(start);
    opt.idx_offset[0].len = static_cast<std::uint16_t>(end - start + 1);
    opt.off_num = 1;
}

// The callers replace rc with a code of the data manager, so the storage manager's own code and
// text survive only in this trace.
void trace_failure(const std::string& what, const std::string& secname, int rc, qsm_m& sm) {
    DiagnoseLine(DiagStream::Out, "----------------------------------------\n" + what + " " + secname + " : " +
                                      std::to_string(rc) + "\n" + sm.err_msg(rc) +
                                      "\n----------------------------------------");
}

}  // namespace

// Basic and virtual sections carry the same indexing fields.
template <class Section>
static void section_options(const Section& sec, STRUCT_OPTION_IDX& opt, unsigned char& code) {
    // Starting from a fresh value keeps the options of one section, the offset range above all,
    // from leaking into the next when a caller reuses opt.
    opt = STRUCT_OPTION_IDX{};
    opt.stem = sec.stemming ? 1 : 0;
    opt.hj_hg = sec.hanja ? 1 : 0;
    opt.idx_bigram = sec.indexBigram ? 1 : 0;
    // The option fields are not const, hence the casts. They borrow the schema's strings without
    // copying them, so opt must not be used once the schema entry is gone.
    opt.dels = const_cast<char*>(sec.delimstring);
    opt.dCode = const_cast<char*>(sec.delstring);
    fill_range(sec.idxStartPosition, sec.idxEndPosition, opt);
    code = DataManager::str2IndexType(sec.idxType);
}

int DataManager::sectionOptions(const Basic_Section& bs, STRUCT_OPTION_IDX& opt, unsigned char& code) {
    section_options(bs, opt, code);
    return 0;
}

int DataManager::sectionOptions(const Virtual_Section& vs, STRUCT_OPTION_IDX& opt, unsigned char& code) {
    section_options(vs, opt, code);
    return 0;
}

// The first section of that name wins. On a miss the output is left untouched, so the caller must
// test the result or start from a default section.
bool DataManager::get_section(const std::vector<section_t>& doc, const std::string& secname, section_t& section) {
    for (const section_t& s : doc)
        if (s.secName == secname) {
            section = s;
            return true;
        }
    return false;
}

// The result follows the order of secnames, not that of the document: for the list title, body a
// document holding body, title gives title, body. Names without a section are skipped, a name
// found twice adds both, and one hit is enough for true. Nothing is cleared first, so matches are
// appended to what sections already holds.
bool DataManager::get_section(const std::vector<section_t>& doc, const std::vector<std::string>& secnames,
                              std::vector<section_t>& sections) {
    bool found = false;
    for (const std::string& name : secnames)
        for (const section_t& s : doc)
            if (s.secName == name) {
                sections.push_back(s);
                found = true;
            }
    return found;
}

// Only the values count; a difference in name or secLen alone is no change.
bool DataManager::is_same_section(const section_t& sec1, const section_t& sec2) { return sec1.secVal == sec2.secVal; }

// Values are compared one by one: joining them would hide a change that only
// moves text from one source value to the next.
bool DataManager::is_same_section(const std::vector<section_t>& secs1, const std::vector<section_t>& secs2) {
    // A source that appears or disappears is a change even when its value is empty: one value "a"
    // against the two values "a" and "" differs.
    if (secs1.size() != secs2.size()) return false;
    for (std::size_t i = 0; i < secs1.size(); ++i)
        if (secs1[i].secVal != secs2[i].secVal) return false;
    return true;
}

// idx counts within the schema's basic sections, while the virtual variant below counts within the
// virtual ones, so the two kinds of position cannot be exchanged.
int DataManager::indexBasicSection(const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx,
                                   mapContainer& index_map) {
    return extractSection(true, idx, doc, docid, index_map);
}

int DataManager::indexVirtualSection(const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx,
                                     mapContainer& index_map) {
    return extractSection(false, idx, doc, docid, index_map);
}

// The location flag is set before any early return, so that an update whose
// new value has no terms still removes the old postings in their own form.
int DataManager::extractSection(bool basic, std::size_t idx, const std::vector<section_t>& doc, q_rec_t docid,
                                mapContainer& map) {
    // A caller may pass a map that is still filled from an earlier extraction. After this, a
    // return of 0 with an empty map means that the section gave no terms, which is not an error.
    map.clear();
    STRUCT_OPTION_IDX opt;
    unsigned char code = 0;
    if (basic) {
        const Basic_Section& bs = m_table_schema.BS[idx];
        sectionOptions(bs, opt, code);
        map.loc_flag = idxtypeNeedLocationInfo(code);
        section_t sec;
        if (!get_section(doc, bs.secName, sec)) return 0;
        // sec is a copy, so the caller's document keeps its tags. Removal must come before the
        // length test because it recomputes secLen: a value of "<b></b>" drops to length 0 and is
        // not indexed.
        if (bs.removeElementTag) removeXmlElementTag(sec);
        if (sec.secLen <= 0) return 0;
        return IndexSection(docid, sec, code, opt, map);
    }
    const Virtual_Section& vs = m_table_schema.VS[idx];
    sectionOptions(vs, opt, code);
    map.loc_flag = idxtypeNeedLocationInfo(code);
    std::vector<section_t> secs;
    // One source present is enough to go on. Whether the sources hold any text is decided later,
    // on their joined value.
    if (!get_section(doc, vs.secList, secs)) return 0;
    if (vs.removeElementTag) removeXmlElementTag(secs);
    return IndexSection(docid, secs, code, opt, map);
}

int DataManager::insertDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid) {
    return insertDocumentIndex(tid, doc, docid, nullptr);
}

// Walks the basic sections and then the virtual ones, in schema order, and hands fn the kind, the
// position within that kind, the name and the stop-word flag. The first result other than 0 ends
// the walk and is returned. Nothing is undone here, so sections already written are left to the
// caller's transaction.
template <class Fn>
int DataManager::forEachIndexedSection(Fn fn) {
    for (std::size_t i = 0; i < m_table_schema.BS.size(); ++i) {
        const Basic_Section& bs = m_table_schema.BS[i];
        if (!indexed(bs.idxType)) continue;
        int rc = fn(true, i, std::string(bs.secName), bs.stopword);
        if (rc != 0) return rc;
    }
    for (std::size_t i = 0; i < m_table_schema.VS.size(); ++i) {
        const Virtual_Section& vs = m_table_schema.VS[i];
        if (!indexed(vs.idxType)) continue;
        int rc = fn(false, i, std::string(vs.virsecName), vs.stopword);
        if (rc != 0) return rc;
    }
    return 0;
}

int DataManager::insertDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid,
                                     std::vector<stored_section_t>* stored) {
    return forEachIndexedSection([&](bool basic, std::size_t i, const std::string& name, bool stop) {
        mapContainer map;
        int rc = 0;
        {
            // The inner block ends the scope before the storage call, so the process-wide
            // stop-word set is active during the extraction only.
            StopwordScope stops(*this, m_stopword_id, stop);
            if (stops.status() != 0) return stops.status();
            rc = extractSection(basic, i, doc, docid, map);
        }
        if (rc != 0) return rc;
        rc = storeIndex(tid, name, map);
        // Only a section whose terms were really written is recorded, with its own copy of the
        // map, so the list tells exactly which postings this call added.
        if (rc == 0 && stored != nullptr && map.size() > 0) stored->push_back({name, map});
        return rc;
    });
}

// The terms to remove are not looked up but extracted again from doc. It must therefore hold the
// values that were indexed, with the same options and stop words, or the wrong postings are asked
// for.
int DataManager::deleteDocumentIndex(DB_TXN* tid, const std::vector<section_t>& doc, q_rec_t docid) {
    return forEachIndexedSection([&](bool basic, std::size_t i, const std::string& name, bool stop) {
        mapContainer map;
        int rc = 0;
        {
            StopwordScope stops(*this, m_stopword_id, stop);
            if (stops.status() != 0) return stops.status();
            rc = extractSection(basic, i, doc, docid, map);
        }
        if (rc != 0) return rc;
        return deleteIndex(tid, docid, name, map);
    });
}

// Only sections whose values differ are indexed anew: a basic section by its
// value (absent counts as empty), a virtual one by its sources' values.
int DataManager::updateDocumentIndex(DB_TXN* tid, const std::vector<section_t>& orgdoc,
                                     const std::vector<section_t>& newdoc, q_rec_t docid) {
    return forEachIndexedSection([&](bool basic, std::size_t i, const std::string& name, bool stop) {
        if (basic) {
            section_t a, b;
            get_section(orgdoc, name, a);
            get_section(newdoc, name, b);
            if (is_same_section(a, b)) return 0;
        } else {
            std::vector<section_t> a, b;
            get_section(orgdoc, m_table_schema.VS[i].secList, a);
            get_section(newdoc, m_table_schema.VS[i].secList, b);
            if (is_same_section(a, b)) return 0;
        }
        mapContainer map;
        std::vector<std::string> old_terms;
        int rc = 0;
        {
            // One scope covers both extractions, so old and new terms are filtered by the same
            // stop words.
            StopwordScope stops(*this, m_stopword_id, stop);
            if (stops.status() != 0) return stops.status();
            rc = extractSection(basic, i, orgdoc, docid, map);
            if (rc == 0) {
                // The old terms have to be taken out now, because the next extraction clears the
                // map.
                map.getTerms(old_terms);
                rc = extractSection(basic, i, newdoc, docid, map);
            }
        }
        if (rc != 0) return rc;
        return updateIndex(tid, docid, name, old_terms, map);
    });
}

int DataManager::storeIndex(DB_TXN* tid, const std::string& secname, mapContainer& index_map) {
    // This test comes before the handle lookup, so a section without terms succeeds even when its
    // index is not open.
    if (index_map.size() == 0) return 0;
    Q_IDXHandler h;
    if (getIndexDB(secname, h) != 0) return -5311;
    // The document id is already in the map, put there when the extraction filled it.
    int rc = rm->AppendIndex(tid, h, index_map);
    if (rc != 0) {
        trace_failure("append index", secname, rc, *rm);
        return -5302;
    }
    return 0;
}

int DataManager::updateIndex(DB_TXN* tid, q_rec_t docid, const std::string& secname,
                             const std::vector<std::string>& terms, mapContainer& index_map) {
    Q_IDXHandler h;
    if (getIndexDB(secname, h) != 0) return -5311;
    // An extraction without terms leaves the id unset, yet the old postings must still be removed
    // for this document. For the same reason an empty map is no early return here, unlike in
    // storeIndex and deleteIndex.
    index_map.did = docid;
    int rc = rm->UpdateIndex(tid, h, terms, index_map);
    if (rc != 0) {
        trace_failure("update index", secname, rc, *rm);
        return -5303;
    }
    return 0;
}

int DataManager::deleteIndex(DB_TXN* tid, q_rec_t docid, const std::string& secname, mapContainer& index_map) {
    if (index_map.size() == 0) return 0;
    Q_IDXHandler h;
    if (getIndexDB(secname, h) != 0) return -5311;
    index_map.did = docid;
    // Any storage failure, a posting that is not there (-4201) included, is
    // the data manager's delete-index error.
    int rc = rm->DeleteIndex(tid, h, index_map);
    if (rc != 0) {
        trace_failure("delete index", secname, rc, *rm);
        return -5304;
    }
    return 0;
}

// Works on the open table's handler, so a table must be open. Any storage failure becomes -5400.
int DataManager::setPrimaryKeyToIndexed(DB_TXN* tid, const std::string& primary_key) {
    return rm->SetIndexedPKey(tid, m_table_handler, primary_key) != 0 ? -5400 : 0;
}
