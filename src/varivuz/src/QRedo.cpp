// The server facade's reads of result sets, documents, the first page of
// grouped results, the registry's schemas and the keyword lists.
#include "varivuz/QRedo.h"

#include <algorithm>

#include "hit_section_reader.h"
#include "share/diagnostics.h"
#include "varivuz/RedoUserQuery.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/facade_records.h"

// Turns engine results into the C-prefixed records the server hands out. Most calls go through a
// counterpart in the Redo base, while the first page, schema and keyword calls go to the memory
// store, tablesInfo or userQuery. Calls that take a list of documents check its size before
// reading. Return codes are 0 for success or the engine's own number, and an output vector may
// already hold results when an error comes back. The shared objects tablesInfo and userQuery are
// used as they stand and are not created here.
QRedo::QRedo() : Redo(false) {}

QRedo::QRedo(const std::string&, const std::string&) : Redo(false) {}

// Checks count first, then reads into engine records and converts them. The conversion runs before
// rc is returned, so documents that a failing DocumentList did deliver still reach docs along with
// the error code.
int QRedo::Q_DocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                          const std::vector<std::string>& sections, const bool& sys, std::vector<Cdocument_t>& docs) {
    int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    std::vector<Document_t> read;
    rc = DocumentList(setNum, start, count, sections, sys, read);
    C_Document(std::move(read), docs);
    return rc;
}

// Makes one SectionInfo call per entry, finding the document by its table and document id. The
// first failure ends the loop; documents converted before it stay in docs, so a caller must look
// at the code before using the list.
int QRedo::Q_SectionInfo(const std::vector<Cdocument_t>& in, const std::vector<std::string>& sections, const bool& sys,
                         std::vector<Cdocument_t>& docs) {
    // A list longer than 32 bits is certainly above the maximum.
    const std::uint32_t n = in.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(in.size());
    int rc = CheckingLimitedDocListSize(n);
    if (rc != 0) return rc;
    for (const Cdocument_t& d : in) {
        std::vector<section_t> read;
        std::string pk;
        rc = SectionInfo(d.table_id, d.document_id, sections, sys, read, pk);
        if (rc != 0) return rc;
        Cdocument_t c;
        c.document_id = d.document_id;
        c.table_id = d.table_id;
        c.primary_key = pk;
        C_Section(read, c.sections);
        docs.push_back(std::move(c));
    }
    return 0;
}

// Stop words and highlight terms are converted even when MetaInfo fails, so the returned code
// alone tells whether the outputs are complete.
int QRedo::Q_MetaInfo(const q_rec_t& setNum, std::string& query, std::string& extendQuery,
                      std::vector<Csection_t>& stopWords, std::vector<Csection_t>& terms, int& spaceOption) {
    std::vector<section_t> stops;
    std::vector<high_section_t> high;
    const int rc = MetaInfo(setNum, query, extendQuery, stops, high, spaceOption);
    C_Section(stops, stopWords);
    C_HighTerm(high, terms);
    return rc;
}

int QRedo::Q_MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                      std::string& extendQuery, std::vector<Csection_t>& stopWords, std::vector<Csection_t>& terms,
                      int& spaceOption, int& expansion, int& singleChar, bool& recent, std::uint32_t& total,
                      std::uint32_t& estimated) {
    std::vector<section_t> stops;
    std::vector<high_section_t> high;
    const int rc = MetaInfo(setNum, modelName, tables, query, extendQuery, stops, high, spaceOption, expansion,
                            singleChar, recent, total, estimated);
    C_Section(stops, stopWords);
    C_HighTerm(high, terms);
    return rc;
}

// Gives one output group per input group, in the same order. If a table cannot be opened, the
// groups finished before it stay in out and the current one is dropped.
int QRedo::Q_FirstPage(const std::vector<RUVEVezideViriv_e>& groups, const std::vector<std::string>& display,
                       std::vector<Cdocument_group_t>& out) {
    HitSectionReader reader(*this);
    for (const RUVEVezideViriv_e& g : groups) {
        Cdocument_group_t group;
        group.df_per_group = g.m_totalDF;
        group.estimated_df_per_group = g.m_totalDF;
        group.group_by_key = g.m_group_by_key;
        // A group limit of 0 or an empty display list yields counts without documents; the second
        // test also guards display[0] below.
        if (g.m_limitedTableSize != 0 && !display.empty()) {
            // The smaller number wins: a limit of 10 with 3 stored hits gives n = 3, which keeps
            // the index inside m_didList.
            const std::size_t n = std::min<std::size_t>(g.m_limitedTableSize, g.m_didList.size());
            for (std::size_t i = 0; i < n; ++i) {
                const set_post_t& hit = g.m_didList[i];
                // Hits of one group can name different tables, so the reader is moved to the hit's
                // table before its handle is used.
                const int rc = reader.table(hit.TID);
                if (rc != 0) return rc;
                std::string value;
                // Only memory-resident values: the first page reads no document.
                if (FindMemorySection(reader.handle(), display[0], hit.DID, value) != 0) break;
                // Reached only when the value was found. A miss leaves the inner loop, so the
                // group keeps the hits before it and is still added to out.
                Cdocument_t doc;
                doc.document_id = hit.DID;
                doc.table_id = hit.TID;
                doc.weight = hit.Weight;
                Csection_t sec;
                sec.section_name = display[0];
                sec.section_value = value;
                doc.sections.push_back(std::move(sec));
                group.documents.push_back(std::move(doc));
            }
        }
        out.push_back(std::move(group));
    }
    return 0;
}

namespace {

// Without sys, a name holding "SYS." at any position is skipped, so "SYS.ID" and "A.SYS.ID" are
// both left out.
void basic_sections(const std::vector<Basic_Section>& in, const bool& sys, std::vector<Cbasic_section_t>& out) {
    for (const Basic_Section& b : in) {
        if (!sys && std::string(b.secName).find("SYS.") != std::string::npos) continue;
        Cbasic_section_t c;
        c.section_name = b.secName;
        c.data_type = b.dataType;
        c.index_type = b.idxType;
        c.default_value = b.defValue;
        c.alias = b.alias;
        c.stemming = b.stemming;
        c.hanja = b.hanja;
        c.stopword = b.stopword;
        c.bigram = b.indexBigram;
        out.push_back(std::move(c));
    }
}

void virtual_sections(const std::vector<Virtual_Section>& in, std::vector<Cvirtual_section_t>& out) {
    for (const Virtual_Section& v : in) {
        Cvirtual_section_t c;
        c.virtual_section_name = v.virsecName;
        c.alias = v.alias;
        c.original_section_namelist = v.secList;
        c.index_type = v.idxType;
        c.stemming = v.stemming;
        c.hanja = v.hanja;
        c.stopword = v.stopword;
        c.bigram = v.indexBigram;
        out.push_back(std::move(c));
    }
}

void union_sections(const std::vector<Union_Section>& in, std::vector<Cunion_section_t>& out) {
    for (const Union_Section& u : in) {
        Cunion_section_t c;
        c.union_section_name = u.unisecName;
        c.alias = u.alias;
        c.section_namelist = u.secList;
        out.push_back(std::move(c));
    }
}

}  // namespace

// The registry is refreshed before it is walked, and a failed refresh returns with schemas
// untouched. The sys flag filters basic sections only. A failed table lookup goes to the
// diagnostics and not into the return code, so 0 does not mean that every table was found.
int QRedo::Q_DBInfo(std::vector<Cschema_info_t>& schemas, const bool& sys) {
    const int rc = tablesInfo->RefreshTablesCnt();
    if (rc != 0) return rc;
    for (const auto& [name, info] : tablesInfo->schTableInfo) {
        const Q_TABLE_SCHEMA& s = info.m_qSchema;
        Cschema_info_t c;
        c.schema_name = name;
        c.alias = s.alias;
        c.schema_type = s.type;
        c.aux_flag = s.aux_flag;
        basic_sections(s.BS, sys, c.basic_sections);
        virtual_sections(s.VS, c.virtual_sections);
        union_sections(s.US, c.union_sections);
        for (const std::string& pk : s.PK) c.primary_sections.push_back(Cprimary_section_t{pk});
        for (const std::string& table : info.m_tableList) {
            Ctable_info_t t;
            t.table_name = table;
            const int trc = tablesInfo->FindTable(table, t.table_id, t.document_no, t.alias);
            if (trc != 0) {
                // Listed all the same, so a client sees every table of the schema.
                t.table_id = 0;
                // Zeroing matters for the sum below: tables with 5 and 7 documents and a failed
                // one add 12, whatever the lookup left in the field.
                t.document_no = 0;
                t.alias.clear();
                DiagnoseLine(DiagStream::Out, "error table " + table + " : " + std::to_string(trc));
            }
            c.total_document_no += t.document_no;
            c.tables.push_back(std::move(t));
        }
        schemas.push_back(std::move(c));
    }
    return 0;
}

// The requested count is ignored and 10 is passed instead. With the browser option off or no
// userQuery object, the call returns 0 and leaves keywords as it was.
int QRedo::Q_Top10KeyWord(const std::uint32_t&, std::vector<std::string>& keywords) {
    if (!tablesInfo->GetUserQueryBrowser() || userQuery == nullptr) return 0;
    return userQuery->GetTop10KeyWord(keywords, 10);
}

// Has the same two conditions as the top-10 call, but passes the caller's count on.
int QRedo::Q_RealTimeKeyWord(const std::uint32_t& count, std::vector<std::string>& keywords) {
    if (!tablesInfo->GetUserQueryBrowser() || userQuery == nullptr) return 0;
    return userQuery->GetRealTimeKeyWord(keywords, count);
}
