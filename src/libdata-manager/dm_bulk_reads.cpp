// Document reads and primary-key cursor scans of the bulk indexers, with
// the data manager's codes. No transaction is used.
#include <cstring>

#include "dm/data_manager.h"
#include "qsm/bdb_dbt.h"
#include "share/diagnostics.h"

namespace {

// Reads documents and sections by id through rm, and walks the primary keys through
// m_primary_cursor, turning results into the codes below. The cursor calls are stacked:
// GetDocumentByCursor and GetSectionByCursor step through getNextDocidByCursor, which wraps
// GetPrimaryKeyByCursor. They share one cursor, so a call to any of them moves the scan on for the
// others; 1 means its end.
constexpr int kCursorGet = -5131;
constexpr int kReadDocument = -5201;
constexpr int kReadSection = -5202;
constexpr int kNoDocument = -5206;

}  // namespace

int DataManager::ReadDocument(q_rec_t docid, std::vector<section_t>& doc) {
    const int rc = rm->ReadDocument(nullptr, m_table_handler, m_table_schema, docid, doc);
    if (rc == 0) return 0;
    if (rc == -4104) {
        m_errmsg = "document id - " + std::to_string(docid);
        return kNoDocument;
    }
    return kReadDocument;
}

int DataManager::ReadSection(const std::string& secname, q_rec_t docid, section_t& section) {
    return rm->ReadSection(nullptr, m_table_handler, m_table_schema, docid, secname, section) == 0 ? 0 : kReadSection;
}

int DataManager::ReadSections(const std::vector<std::string>& secnames, q_rec_t docid,
                              std::vector<section_t>& sections) {
    // Sections read before a failing one stay in the vector, so its content counts only on 0.
    sections.clear();
    for (const std::string& name : secnames) {
        section_t s;
        if (ReadSection(name, docid, s) != 0) return kReadSection;
        sections.push_back(std::move(s));
    }
    return 0;
}

int DataManager::GetPrimaryKeyByCursor(std::string& key, q_rec_t& docid, bool& indexed) {
    if (m_primary_cursor == nullptr) return kCursorGet;
    DBT k = bdb::dbt_out(), v = bdb::dbt_out();
    const int rc = m_primary_cursor->get(m_primary_cursor, &k, &v, DB_NEXT);
    if (rc == DB_NOTFOUND) return 1;
    // The value must hold the document id and one flag byte behind it; a shorter one is refused
    // before either is read.
    if (rc != 0 || v.size < sizeof(q_rec_t) + 1) return kCursorGet;
    key.assign(static_cast<const char*>(k.data), k.size);
    std::memcpy(&docid, v.data, sizeof docid);
    indexed = static_cast<const unsigned char*>(v.data)[sizeof(q_rec_t)] != 0;
    return 0;
}

int DataManager::getNextDocidByCursor(q_rec_t& docid, bool& indexed) {
    std::string key;
    const int rc = GetPrimaryKeyByCursor(key, docid, indexed);
    // The end of the scan, 1, is passed on without a message.
    if (rc == kCursorGet) DiagnoseLine(DiagStream::Out, qsm_m::err_msg(rc));
    return rc;
}

int DataManager::GetDocumentByCursor(q_rec_t& docid, std::vector<section_t>& doc, bool& indexed) {
    // The cursor has moved even if the read below fails, so a repeated call takes the next
    // document.
    if (int rc = getNextDocidByCursor(docid, indexed); rc != 0) return rc;
    return rm->ReadDocument(nullptr, m_table_handler, m_table_schema, docid, doc) == 0 ? 0 : kReadDocument;
}

int DataManager::GetSectionByCursor(const std::string& secname, q_rec_t& docid, section_t& section, bool& indexed) {
    if (int rc = getNextDocidByCursor(docid, indexed); rc != 0) return rc;
    return ReadSection(secname, docid, section);
}
