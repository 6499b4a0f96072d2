/*
 * Builds a one-table volume for a test and checks its indexes against its documents. The check
 * takes two independent routes to the same map of section, term, document and term frequency: one
 * extracts the terms again from each document that a primary key marks as indexed, the other scans
 * the index files. It then compares the two in both directions and adds up each term's header
 * figures. The helpers work on the table that is open in the data manager they are given.
 */
#include "support/dm_test_support.h"
#include "../../../src/libdata-manager/dm_test_seam.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "qsm/bdb_dbt.h"
#include "schema/database_schema.h"

namespace dm_test {

// The children go in as they are, without escaping, so they must be well-formed XML elements
// already.
std::string schema_text(const std::string& children, bool xml) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>") +
           "<CreateTableSchema name=\"s\" use-aux-db=\"no\"" + (xml ? " doc-type=\"XML\"" : "") + ">" + children +
           "</CreateTableSchema></DATABASESCHEMA>";
}

const char* const kKeyedBody =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";

const char* const kPlainBody = "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";

// The first step that fails leaves its code in status_ and skips the rest. The data manager exists
// even then, so status() has to be looked at before dm() is used for table work.
Volume::Volume(const std::string& schema_children, bool use_xct, bool xml) : use_xct_(use_xct) {
    dm_ = std::make_unique<DataManager>(dir_.path(), use_xct);
    Q_TABLE_SCHEMA schema;
    std::string detail;
    if ((status_ = ParseTableSchemaText(schema_text(schema_children, xml), schema, &detail)) != 0) return;
    if ((status_ = dm_->CreateDatabase("db")) != 0) return;
    if ((status_ = dm_->OpenDatabase("db")) != 0) return;
    if ((status_ = dm_->CreateTableSchema("s", schema)) != 0) return;
    if ((status_ = dm_->CreateTable("t", "s", "")) != 0) return;
    status_ = dm_->OpenTable("t", true);
}

int Volume::reopen() {
    // The old manager must be gone before the new one is made on the same directory; assigning
    // alone would build the new one while the old still held its handles. After close() this does
    // nothing.
    dm_.reset();
    dm_ = std::make_unique<DataManager>(dir_.path(), use_xct_);
    int rc = dm_->OpenDatabase("db");
    if (rc != 0) return rc;
    return dm_->OpenTable("t", true);
}

std::vector<section_t> make_doc(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<section_t> doc;
    for (const auto& [n, v] : pairs) doc.emplace_back(n, v);
    return doc;
}

// Gives the first section of that name. The marker text tells a section that is not there from one
// with an empty value.
std::string value_of(const std::vector<section_t>& doc, const std::string& name) {
    for (const section_t& s : doc)
        if (s.secName == name) return s.secVal;
    return "<absent>";
}

bool term_stats(DataManager& dm, const std::string& section, const std::string& term, std::uint32_t& df,
                std::uint32_t& ttf) {
    df = ttf = 0;
    Q_IDXHandler h;
    if (dm_test_seam::Access::getIndexDB(dm, section, h) != 0) return false;
    postsize_t ps;
    int rc = dm.rm->Exact_ResultLength(h, term, ps);
    // A term that is not in the index is a valid answer, with df and ttf left at 0; other errors
    // return false.
    if (rc == DB_NOTFOUND) return true;
    if (rc != 0) return false;
    df = ps.df;
    ttf = ps.ttf;
    return true;
}

std::map<std::string, pkentity_t> all_keys(DataManager& dm) {
    std::map<std::string, pkentity_t> keys;
    DBC* cur = nullptr;
    if (dm.rm->CreateCursor(dm.m_table_handler.PK_DB, &cur) != 0) return keys;
    DBT k = bdb::dbt_out(), v = bdb::dbt_out();
    while (cur->get(cur, &k, &v, DB_NEXT) == 0) {
        pkentity_t e;
        // An entry holds the document number in its first 4 bytes and the indexed flag in the
        // fifth. The number is copied with memcpy because the buffer need not be aligned for it. A
        // shorter value leaves the entry as constructed.
        if (v.size >= 5) {
            std::memcpy(&e.DID, v.data, 4);
            e.indexed = static_cast<const char*>(v.data)[4] != 0;
        }
        keys[std::string(static_cast<const char*>(k.data), k.size)] = e;
    }
    dm.rm->CloseCursor(cur);
    return keys;
}

namespace {

struct posting_t {
    std::uint32_t tf = 0;
};
// section -> term -> did -> tf
typedef std::map<std::string, std::map<std::string, std::map<q_rec_t, std::uint32_t>>> postings_t;

bool is_indexed(const char* idxType) { return std::string(idxType) != "DO_NOT_INDEX"; }

// Runs the data manager's own section extraction on a stored document, so the expected terms
// follow the same rules as indexing does.
void expected_postings(DataManager& dm, const std::vector<section_t>& doc, q_rec_t did, postings_t& out) {
    const Q_TABLE_SCHEMA& s = dm.m_table_schema;
    auto add = [&](const std::string& name, bool stop, bool basic, std::size_t i) {
        mapContainer map;
        // Stop words are switched on just around the extraction of a section that asks for them,
        // so the setting does not carry over to the next section.
        if (stop) dm.activateStopword(dm_test_seam::Access::stopword_id(dm));
        if (basic)
            dm_test_seam::Access::indexBasicSection(dm, doc, did, i, map);
        else
            dm_test_seam::Access::indexVirtualSection(dm, doc, did, i, map);
        if (stop) dm.deActivateStopword();
        // The term frequency is the number of locations: "echo" found three times in BODY of
        // document 7 gives out["BODY"]["echo"][7] = 3.
        for (const auto& [term, locs] : map.locMap) out[name][term][did] = static_cast<std::uint32_t>(locs.size());
    };
    for (std::size_t i = 0; i < s.BS.size(); ++i)
        if (is_indexed(s.BS[i].idxType)) add(s.BS[i].secName, s.BS[i].stopword, true, i);
    for (std::size_t i = 0; i < s.VS.size(); ++i)
        if (is_indexed(s.VS[i].idxType)) add(s.VS[i].virsecName, s.VS[i].stopword, false, i);
}

// Scans every open section index. What cannot be read becomes a line in the report, and the scan
// goes on with the next term or index.
void stored_postings(DataManager& dm, postings_t& out,
                     std::map<std::string, std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>>& headers,
                     std::ostringstream& report) {
    for (const auto& [name, h] : dm_test_seam::Access::index_db_map(dm)) {
        DBC* cur = nullptr;
        if (dm.rm->CreateCursor(h, &cur) != 0) {
            report << "cannot scan index " << name << "\n";
            continue;
        }
        DBT k = bdb::dbt_out(), v = bdb::dbt_out();
        while (cur->get(cur, &k, &v, DB_NEXT) == 0) {
            std::string term(static_cast<const char*>(k.data), k.size);
            postsize_t ps;
            if (!ps.parse(v.data, v.size)) {
                report << name << "/" << term << ": bad header\n";
                continue;
            }
            headers[name][term] = {ps.df, ps.ttf};
            // Exact_Result writes raw entries into this buffer, so it is sized from the df of the
            // header first.
            std::vector<rankinfo_t> ranks(ps.df);
            if (ps.df > 0 && dm.rm->Exact_Result(h, term, ps, reinterpret_cast<char*>(ranks.data())) != 0) {
                report << name << "/" << term << ": postings unreadable\n";
                continue;
            }
            // A document listed twice collapses into one entry. A header df of 3 over documents 4,
            // 4 and 9 then meets 2 entries, and check_consistency reports the mismatch.
            for (const rankinfo_t& r : ranks) out[name][term][r.did] = r.tf;
        }
        dm.rm->CloseCursor(cur);
    }
}

}  // namespace

std::string check_consistency(DataManager& dm) {
    std::ostringstream report;
    postings_t expected, stored;
    std::map<std::string, std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>> headers;
    std::set<q_rec_t> docs;

    for (const auto& [key, e] : all_keys(dm)) {
        std::vector<section_t> doc;
        if (dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, e.DID, doc) != 0) {
            report << "key " << key << " names missing document " << e.DID << "\n";
            continue;
        }
        std::string own;
        // Without a primary key in the schema the key is generated from the document number,
        // otherwise from the document's own values.
        if (dm.m_table_schema.PK.empty())
            dm.rm->sysGenPKey(e.DID, own);
        else
            dm.rm->genPKey(dm.m_table_schema, doc, own);
        if (own != key) report << "key " << key << " names document " << e.DID << " whose key is " << own << "\n";
        if (!docs.insert(e.DID).second) report << "document " << e.DID << " has two keys\n";
        // A document not marked as indexed is known but expects no postings, so any it does have
        // are reported below.
        if (e.indexed) expected_postings(dm, doc, e.DID, expected);
    }
    // Documents are reached through their keys alone, so one that no key names shows only here: a
    // count of 5 against 4 keyed documents.
    unsigned long count = 0;
    if (dm.rm->DocumentCount(dm.m_table_handler, count) == 0 && count != docs.size())
        report << "document count " << count << " but " << docs.size() << " keyed documents\n";

    stored_postings(dm, stored, headers, report);
    for (const auto& [sec, terms] : stored)
        for (const auto& [term, dids] : terms) {
            // Frequencies 3 and 2 in two documents need a header of df 2 and ttf 5.
            std::uint32_t ttf = 0;
            for (const auto& [did, tf] : dids) {
                ttf += tf;
                if (docs.count(did) == 0)
                    report << sec << "/" << term << ": posting of missing document " << did << "\n";
            }
            auto h = headers[sec][term];
            if (h.first != dids.size() || h.second != ttf)
                report << sec << "/" << term << ": header df/ttf " << h.first << "/" << h.second << " but postings "
                       << dids.size() << "/" << ttf << "\n";
        }
    for (const auto& [sec, terms] : expected)
        for (const auto& [term, dids] : terms) {
            // Indexing adds an empty entry for an expected term that is not stored, which then
            // differs and is reported with nothing stored.
            const auto& got = stored[sec][term];
            if (got != dids) {
                report << sec << "/" << term << ": postings differ from the stored documents (";
                for (const auto& [d, tf] : dids) report << d << ":" << tf << " ";
                report << "expected, ";
                for (const auto& [d, tf] : got) report << d << ":" << tf << " ";
                report << "stored)\n";
            }
        }
    // The other direction: the loop above walks expected terms only and would miss a stored term
    // that no document gives.
    for (const auto& [sec, terms] : stored)
        for (const auto& [term, dids] : terms)
            if (!dids.empty() && (expected.count(sec) == 0 || expected[sec].count(term) == 0))
                report << sec << "/" << term << ": posted but in no stored document\n";
    return report.str();
}

}  // namespace dm_test
