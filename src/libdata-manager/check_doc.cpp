// The document check against a table schema.
#include "dm/check_doc.h"

#include <cstdint>

#include "qsm/qsm_define.h"
#include "share/date_text.h"

namespace {

constexpr int kEmptyDocument = -5207;
constexpr int kUnknownSection = -5208;
constexpr int kBadDate = -5216;
constexpr int kBadType = -5217;
constexpr int kEmptyKey = -5220;

}  // namespace

CheckDoc::CheckDoc(const Q_TABLE_SCHEMA& schema) {
    for (const Basic_Section& bs : schema.BS) {
        const int id = DataTypeCode(bs.dataType);
        if (m_data_type_map.emplace(bs.secName, id).second && id >= 0 && id < 64) m_type_bits |= 1ull << id;
    }
    m_primary_keys.insert(schema.PK.begin(), schema.PK.end());
}

bool CheckDoc::HasDataType(int id) const { return id >= 0 && id < 64 && (m_type_bits >> id & 1) != 0; }

int CheckDoc::GetDataType(const std::string& secName, int& id) const {
    auto it = m_data_type_map.find(secName);
    if (it == m_data_type_map.end()) return -1;
    id = it->second;
    return 0;
}

int CheckDoc::checkPrimarySections(const std::vector<section_t>& doc) {
    std::size_t count = 0;
    for (const section_t& s : doc) {
        if (m_primary_keys.count(s.secName) == 0) continue;
        ++count;
        if (s.secLen == 0) {
            m_errmsg = "section name = " + s.secName;
            return kEmptyKey;
        }
    }
    if (count != m_primary_keys.size()) {
        m_errmsg = "section name = ...";
        return kEmptyKey;
    }
    return 0;
}

int CheckDoc::checkDate(const std::string&, const std::string& v, int id) const {
    if (id != QTYPE_QDATE) return 0;
    if (v == QSM_NOW_MARKER) return 0;
    // The store's own rule, so that a document passing here is never refused
    // by the store for its date.
    std::uint32_t seconds = 0;
    return date_text::to_seconds(v, seconds) ? 0 : -1;
}

int CheckDoc::Check(const std::vector<section_t>& doc) {
    if (doc.empty()) return kEmptyDocument;
    int rc = checkPrimarySections(doc);
    if (rc != 0) return rc;
    m_errmsg.clear();
    for (const section_t& s : doc) {
        int id = 0;
        rc = 0;
        if (GetDataType(s.secName, id) != 0)
            rc = kUnknownSection;
        else if (id == QTYPE_QDATE && checkDate(s.secName, s.secVal, id) != 0)
            rc = kBadDate;
        else if (id == QTYPE_OTHER)
            rc = kBadType;
        // The text names the section checked last, made once per document.
        if (rc != 0) {
            m_errmsg = "section name = " + s.secName + ", section value = " + s.secVal;
            return rc;
        }
    }
    // Built in place: the text keeps its room from one document to the next.
    m_errmsg.assign("section name = ").append(doc.back().secName).append(", section value = ").append(doc.back().secVal);
    return 0;
}
