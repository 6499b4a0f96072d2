// Post-processing of the rows of a REVO join or aggregation before they are
// stored for paging: rows repeated within a GROUP BY group or, for
// DISTINCT, as a whole are removed, sections the selection does not name
// are dropped, the rows are put in ORDER BY order and a window of them is
// kept. Also the answers of the schema views SHOW TABLES and DESC.
//
// Works in memory on the caller's document lists; failures are thrown as
// REVOException with a message for the client. One post-processor serves
// one request; postprocess replaces its fields on every call.
#pragma once

#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"

class REVOPostprocessor {
public:
    REVOPostprocessor();
    virtual ~REVOPostprocessor();

    // Reshapes the rows as the record's lists say (start_position, counter,
    // query_type, section_namelist, section_namelist2, section_namelist3,
    // groupby_section_namelist, orderby_section_namelist, ordering_typelist,
    // table_namelist, distinct).
    void postprocess(std::vector<Cschema_info_t> schemas, Cparameter_t record, std::vector<Cdocument_t>& docs);
    // The rows without repeated values of the keys (the first of each run
    // after sorting by them, ascending); the given list is sorted on the
    // way. Without keys the rows are all kept.
    std::vector<Cdocument_t> removeDuplicate(std::vector<Cdocument_t>& docs, const std::vector<std::string>& keys,
                                             const std::vector<std::string>& tables);
    // Drops the sections the selection does not name; each removal moves
    // the document's last section into the removed one's place.
    void removeSectionsNotInSelectionList(std::vector<Cdocument_t>& docs, const std::vector<std::string>& selection);
    // Orders the rows by the keys, each ascending or not, by the keys' data
    // types: QINT as signed, QUINT as unsigned integers, QFLOAT as double,
    // others as their EUC-KR bytes. Equal rows keep their order.
    void sort(std::vector<Cdocument_t>& docs, const std::vector<std::string>& keys, const std::vector<bool>& ascending,
              const std::vector<std::string>& tables);

    static std::string getSectionValue(const Cdocument_t& doc, const std::string& name);
    static int getSectionIndex(const Cdocument_t& doc, const std::string& name);
    // The data-type code (imql/revo_types.h) of "table.section", or of a
    // section of the first table.
    int getDataType(std::string name, const std::vector<std::string>& tables);
    int getSchema(const std::string& table, Cschema_info_t& schema);
    static bool isStringInList(const std::vector<std::string>& list, const std::string& key);
    // 1 when a orders before b, 0 when equal, -1 otherwise.
    static int compareInt(const std::string& a, const std::string& b, bool ascending);
    static int compareUInt(const std::string& a, const std::string& b, bool ascending);
    static int compareFloat(const std::string& a, const std::string& b, bool ascending);
    static int compareString(const std::string& a, const std::string& b, bool ascending);

    // 0 and a copy of the description listing the table; 1 when none does.
    int descTable(std::vector<Cschema_info_t> schemas, std::vector<Cschema_info_t>& out, const std::string& table);
    // Every table name of every description, in order.
    int showTables(std::vector<Cschema_info_t> schemas, std::vector<std::string>& out);

private:
    bool m_bHasJoinCondition = false;
    std::vector<Cschema_info_t> m_vectorSchemaInfo;
};
