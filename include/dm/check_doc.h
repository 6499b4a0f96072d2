// The document check run before every online append or update: a document
// must not be empty, must carry every primary-key section with a value, may
// name only basic sections of the table schema, and its dates must be well
// formed.
//
// A checker is built per write from the open table's schema and only reads
// the document. Its detail text `m_errmsg` belongs to the checker; the data
// manager copies it. One thread uses a checker.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsm/section_t.h"
#include "qsm/table_schema.h"
#include "share/index_type.h"

class CheckDoc {
public:
    explicit CheckDoc(const Q_TABLE_SCHEMA& schema);

    // 0 and the data-type code (share/index_type.h, QTYPE_OTHER for an
    // unknown keyword) for a basic section of the schema, -1 otherwise.
    int GetDataType(const std::string& secName, int& id) const;
    // Whether some basic section of the schema has the data-type code `id`.
    bool HasDataType(int id) const;
    // 0, -5207, -5208, -5216, -5217 or -5220.
    int Check(const std::vector<section_t>& doc);
    // 0 or -5220.
    int checkPrimarySections(const std::vector<section_t>& doc);
    // 0 when the value is "_QUARVEL_DATE_" or a date the store can keep (the
    // one rule of share/date_text.h: a real local date and time from 1970
    // that 32-bit seconds hold); -1 otherwise. Only dates (QTYPE_QDATE) are
    // checked; other codes pass.
    int checkDate(const std::string& secName, const std::string& value, int id) const;

    std::map<std::string, int> m_data_type_map;
    std::set<std::string> m_primary_keys;
    std::string m_errmsg;

private:
    // One bit per data-type code of the schema's sections, so that a loader
    // asks once per document, not once per section, whether any section
    // needs its value replaced.
    unsigned long long m_type_bits = 0;
};
