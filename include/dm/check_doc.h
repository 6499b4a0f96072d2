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

class CheckDoc {
public:
    // Data-type ids of the checker (not the stored type codes).
    static constexpr int TYPE_QINT = 1;
    static constexpr int TYPE_QUINT = 2;
    static constexpr int TYPE_QFLOAT = 3;
    static constexpr int TYPE_QBOOL = 4;
    static constexpr int TYPE_QSTRING = 5;
    static constexpr int TYPE_QBLOB = 6;
    static constexpr int TYPE_QCHAR = 7;
    static constexpr int TYPE_QDATE = 8;
    static constexpr int TYPE_QXML = 9;
    static constexpr int TYPE_QEVAL = 10;
    static constexpr int TYPE_QUNDEF = 100;

    explicit CheckDoc(const Q_TABLE_SCHEMA& schema);

    // 0 and the id for a basic section of the schema, -1 otherwise.
    int GetDataType(const std::string& secName, int& id) const;
    // 0, -5207, -5208, -5216, -5217 or -5220.
    int Check(const std::vector<section_t>& doc);
    // 0 or -5220.
    int checkPrimarySections(const std::vector<section_t>& doc);
    // 0 when the value is "_QUARVEL_DATE_" or a 14-byte date whose pieces lie
    // inside their bounds (compared as text); -1 otherwise. Only dates
    // (TYPE_QDATE) are checked; other ids pass.
    int checkDate(const std::string& secName, const std::string& value, int id) const;

    static int dataTypeId(const std::string& dataType);

    std::map<std::string, int> m_data_type_map;
    std::set<std::string> m_primary_keys;
    std::string m_errmsg;
};
