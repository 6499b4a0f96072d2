// Validation and query derivation of a parsed SELECT: checks the statement
// against the database's schema descriptions (throwing REVOException with a
// message for the client at the first rule broken) and derives what the
// execution reads: the tables to search with one natural query each (or
// one query for all tables of one schema), the join conditions, the section
// lists for projection, grouping and ordering, and the flags that choose the
// execution path.
//
// One pre-processor serves one statement within one request; the lists are
// meaningful after a successful preprocess.
#pragma once

#include <string>
#include <vector>

#include "imql/ManipulativeStatement.h"
#include "protocol/ObjectClasses.h"

class REVOPreprocessor {
public:
    REVOPreprocessor();
    virtual ~REVOPreprocessor();
    REVOPreprocessor(const REVOPreprocessor&) = delete;
    REVOPreprocessor& operator=(const REVOPreprocessor&) = delete;

    // False for a null statement; true when the statement is valid and the
    // lists are derived. Throws REVOException for an invalid statement.
    bool preprocess(std::vector<Cschema_info_t> schemas, ManipulativeStatement*& statement);
    bool isQueryValid(ManipulativeStatement*& statement);
    void makeQuery(ManipulativeStatement*& statement);
    // "table.section" names the table; an unqualified name the first table.
    bool doesSectionExist(std::string name, std::vector<std::string>& tables);
    static bool isStringInList(std::vector<std::string> list, const std::string& key);
    // 0 and a copy of the first schema listing the table; -1 when none does.
    int getSchema(const std::string& tableName, Cschema_info_t& schema);

    bool hasJoinCondition() const { return m_bHasJoinCondition; }
    bool hasAggregation() const { return m_bHasAggregation; }
    bool hasWhereClause() const { return m_bHasWhereClause; }
    bool isDistinct() const { return m_bDistinct; }

    const std::vector<std::string>& getTableNameList() const { return m_vectorTableNameList; }
    const std::vector<std::string>& getJoinConditionList() const { return m_vectorJoinConditionList; }
    const std::vector<std::string>& getSelectionList() const { return m_vectorSelectionList; }
    const std::vector<std::string>& getSectionNameList() const { return m_vectorSectionNameList; }
    const std::vector<std::string>& getSectionNameList2() const { return m_vectorSectionNameList2; }
    const std::vector<std::string>& getSectionNameList3() const { return m_vectorSectionNameList3; }
    const std::vector<std::string>& getGroupBySectionNameList() const { return m_vectorGroupBySectionNameList; }
    const std::vector<std::string>& getOrderingSectionNameList() const { return m_vectorOrderingSectionNameList; }
    const std::vector<bool>& getOrderingTypeList() const { return m_vectorOrderingTypeList; }
    const std::string& getQuery() const { return m_strQuery; }

    // Copies the derived lists into the request record the execution reads
    // (table_namelist, query, join_condition_list, selection_list, the
    // section lists, ordering_typelist, distinct).
    void copyTo(Cparameter_t& record) const;

private:
    void fillSectionLists(ManipulativeStatement* statement);
    void printLists() const;

    std::vector<std::string> m_vectorTableNameList;
    std::vector<std::string> m_vectorJoinConditionList;
    std::vector<std::string> m_vectorSelectionList;
    std::vector<std::string> m_vectorSectionNameList;
    std::vector<std::string> m_vectorSectionNameList2;
    std::vector<std::string> m_vectorSectionNameList3;
    std::vector<std::string> m_vectorGroupBySectionNameList;
    std::vector<std::string> m_vectorOrderingSectionNameList;
    std::vector<bool> m_vectorOrderingTypeList;
    std::string m_strQuery;
    bool m_bHasJoinCondition = false;
    bool m_bHasWhereClause = false;
    bool m_bDistinct = false;
    bool m_bHasAggregation = false;
    std::vector<Cschema_info_t> m_vectorSchemaInfo;
};
