/*
 * Checks a parsed select statement against the known schemas and breaks it into the lists that
 * copyTo puts in a Cparameter_t record. preprocess drives the work: it copies the statement's
 * names and flags into members, then isQueryValid throws a REVOException for a query it refuses,
 * and makeQuery turns the WHERE clause into query text. Without a join condition there is one
 * query string for the FROM tables; with one there is a condition text per table and a list of
 * join conditions. Call preprocess before copyTo, which just copies what the members hold at that
 * moment.
 */
#include "imql/REVOPreprocessor.h"

#include <algorithm>
#include <cstdio>

#include "imql/REVOException.h"
#include "revo_trace.h"

REVOPreprocessor::REVOPreprocessor() { RevoTrace trace("REVOPreprocessor::constructor"); }

REVOPreprocessor::~REVOPreprocessor() { RevoTrace trace("REVOPreprocessor::destructor"); }

namespace {

// Thrown by isQueryValid when tables, schemas or qualifiers remain that no join condition ties
// together.
const char* const kCartesian = "This version does not support Cartesian product.";
// A prefix: the throwing code appends the condition or the column name that lacks its table.
const char* const kNeedTable = "Table name is needed for join operation: ";

// The match is exact and case-sensitive, so "Name" and "name" are different keys.
bool contains(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// The columns of the selection that name a section: plain columns, the
// column of an aggregate with DISTINCT and a column as aggregate argument.
std::vector<const ColumnRef*> selectionColumns(const ManipulativeStatement* statement) {
    std::vector<const ColumnRef*> columns;
    for (const ScalarExp* e : statement->getSelectionList()) {
        const ColumnRef* c = e->getScalarExpType() == ASTColumnScalar ? e->getColumnRef() : e->getAggregateColumn();
        // COUNT(*) has no column, so getAggregateColumn returns null and there is nothing to check
        // for it.
        if (c != nullptr) {
            columns.push_back(c);
        }
    }
    return columns;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        // {"a", "b"} becomes "a, b", and an empty list gives an empty text.
        text += (i == 0 ? "" : ", ") + list[i];
    }
    return text;
}

}  // namespace

// Returns false only for a null statement; a query that breaks a rule leaves through a
// REVOException instead. The members are filled before the checks, so after a throw they already
// hold data of the refused query.
bool REVOPreprocessor::preprocess(std::vector<Cschema_info_t> schemas, ManipulativeStatement*& statement) {
    RevoTrace trace("REVOPreprocessor::preprocess");
    if (statement == nullptr) {
        return false;
    }
    m_vectorSchemaInfo = std::move(schemas);
    m_bHasJoinCondition = statement->hasJoinCondition();
    m_bHasAggregation = statement->hasAggregation();
    m_vectorTableNameList = statement->getFromTableStringList();
    m_vectorSectionNameList = statement->getSelectionStringList();
    m_vectorSectionNameList2 = statement->getSelectionStringList2();
    m_vectorSectionNameList3 = statement->getSelectionSectionNamesOnly();
    m_vectorGroupBySectionNameList = statement->getGroupByStringList();
    m_vectorOrderingSectionNameList = statement->getOrderingStringList();
    m_vectorOrderingTypeList = statement->getOrderingTypeList();
    m_bDistinct = statement->getDistinctionOp() == ASTDistinctDistOp;
    // Must come after the assignments above, because validation reads m_bHasJoinCondition and the
    // name lists, and before makeQuery, which builds on a query that passed.
    isQueryValid(statement);
    makeQuery(statement);
    if (__DEBUG_LEVEL > 0) {
        printLists();
    }
    return true;
}

// Checks the FROM tables first, then the rules for a join or for a single query, then the string
// literals and last the section names. The first broken rule throws, so a normal return is always
// true.
bool REVOPreprocessor::isQueryValid(ManipulativeStatement*& statement) {
    RevoTrace trace("REVOPreprocessor::isQueryValid");
    const std::vector<std::string> from = statement->getFromTableStringList();

    // Every FROM table is listed by a schema.
    std::vector<std::string> schemaNames;
    for (const std::string& table : from) {
        Cschema_info_t schema;
        if (getSchema(table, schema) != 0) {
            throw REVOException("Table does not exist: " + table);
        }
        // One entry per FROM table, in FROM order; the check for queries without a join compares
        // neighbours in this list.
        schemaNames.push_back(schema.schema_name);
    }

    const SearchCondition* where = statement->getSearchCondition();
    if (where != nullptr && m_bHasJoinCondition) {
        // Each unit names its tables; each join unit links two FROM tables.
        std::vector<std::vector<std::string>> groups;
        for (const ConditionUnit& unit : where->getVectorSearchCondition()) {
            // Reads below use tables[0] for a plain unit and also tables[1] for a join unit, so
            // getTableNames has to supply at least that many entries, with an empty string for a
            // missing qualifier.
            const std::vector<std::string> tables = unit.getTableNames();
            if (unit.isJoinCondition()) {
                if (tables[0].empty() || tables[1].empty()) {
                    throw REVOException(kNeedTable + unit.getCondition());
                }
                if (tables[0] == tables[1]) {
                    throw REVOException("This version does not support self join.");
                }
                if (!contains(from, tables[0]) || !contains(from, tables[1])) {
                    throw REVOException("Table does not exist in from clause.");
                }
                groups.push_back(tables);
            } else if (tables[0].empty()) {
                // In a join each plain condition goes into the query of one table, so a condition
                // without a table name has no query to go to.
                throw REVOException(kNeedTable + unit.getCondition());
            }
        }
        // Each table is searched by itself, so an OR across tables has no
        // query to go into.
        if (const NormalCondition* split = where->findSplitOr()) {
            throw REVOException("This version does not support OR between conditions on different tables: " +
                                split->getWholeCondition());
        }

        // The join links every FROM table.
        if (groups.size() + 1 < from.size()) {
            throw REVOException(kCartesian);
        }
        // Folds the linked pairs together until one group is left. With {A, B} and {B, C}, the
        // last pair is taken off, shares B with the first and turns it into {A, B, C}. A group
        // that shares no table with the remaining ones can never be linked, so the query is
        // refused at once.
        while (groups.size() > 1) {
            const std::vector<std::string> last = groups.back();
            groups.pop_back();
            auto shared = std::find_if(groups.begin(), groups.end(), [&last](const std::vector<std::string>& g) {
                return std::any_of(last.begin(), last.end(), [&g](const std::string& t) { return contains(g, t); });
            });
            if (shared == groups.end()) {
                throw REVOException(kCartesian);
            }
            for (const std::string& table : last) {
                if (!contains(*shared, table)) {
                    shared->push_back(table);
                }
            }
        }
        // The remaining group must be as large as the FROM list. A table written twice in FROM
        // counts twice there but once in the group, so such a query is refused as well.
        if (groups.empty() || groups[0].size() < from.size() ||
            !std::all_of(groups[0].begin(), groups[0].end(),
                         [&from](const std::string& t) { return contains(from, t); })) {
            throw REVOException(kCartesian);
        }

        // Every column names its table.
        std::vector<const ColumnRef*> columns = selectionColumns(statement);
        for (const ColumnRef* c : statement->getGroupByList()) {
            columns.push_back(c);
        }
        for (const OrderingSpec* o : statement->getOrderingSpecList()) {
            if (o->getColumnRef() != nullptr) {
                columns.push_back(o->getColumnRef());
            }
        }
        for (const ColumnRef* c : columns) {
            if (c->getTableName().empty()) {
                throw REVOException(kNeedTable + c->getColumnName());
            }
        }
    }
    if (!m_bHasJoinCondition) {
        // All tables are searched with one query: one schema, one qualifier.
        for (size_t i = 1; i < schemaNames.size(); ++i) {
            if (schemaNames[i] != schemaNames[i - 1]) {
                throw REVOException(kCartesian);
            }
        }
        // Holds the first table name found in the selection, and later qualified columns must
        // repeat it. The columns x and A.y pass; A.x and B.y throw.
        std::string qualifier;
        for (const ColumnRef* c : selectionColumns(statement)) {
            if (c->getTableName().empty()) {
                continue;
            }
            if (!qualifier.empty() && c->getTableName() != qualifier) {
                throw REVOException(kCartesian);
            }
            qualifier = c->getTableName();
        }
    }
    if (where != nullptr) {
        // The closing quote of the literal's phrase would read as escaped.
        std::vector<std::string> literals;
        where->collectStringLiterals(literals);
        for (const std::string& literal : literals) {
            if (!literal.empty() && literal.back() == '\\') {
                throw REVOException("A string literal may not end with a backslash: '" + literal + "'");
            }
        }
    }

    // doesSectionExist takes a non-const reference, so it is given a copy of the const list.
    std::vector<std::string> tables = from;
    for (const std::string& name : m_vectorGroupBySectionNameList) {
        if (!doesSectionExist(name, tables)) {
            throw REVOException("Section does not exist: " + name);
        }
    }
    for (const std::string& name : m_vectorSectionNameList) {
        if (!doesSectionExist(name, tables)) {
            throw REVOException("Section does not exist: " + name);
        }
    }
    // ORDER BY may only use names that appear in the answer. The check is skipped when the list is
    // empty or starts with "*", since there are no single names to compare with.
    if (!m_vectorSectionNameList2.empty() && m_vectorSectionNameList2[0] != "*") {
        for (const std::string& name : m_vectorOrderingSectionNameList) {
            if (!contains(m_vectorSectionNameList2, name)) {
                throw REVOException("Section names in ORDER BY clause does not exist in selection list.");
            }
        }
    }
    const std::vector<std::string> plain = statement->getSelectionSectionNamesOnly();
    if (!plain.empty() && plain.size() < m_vectorSectionNameList2.size() && m_vectorGroupBySectionNameList.empty()) {
        throw REVOException("GROUP BY clause is needed.");
    }
    return true;
}

// Without a join, the WHERE clause becomes m_strQuery. With one, it is spread over
// m_vectorSelectionList and m_vectorJoinConditionList, and entry i of the selection list belongs
// to entry i of m_vectorTableNameList. The two are pushed together to keep that pairing.
void REVOPreprocessor::makeQuery(ManipulativeStatement*& statement) {
    RevoTrace trace("REVOPreprocessor::makeQuery");
    const SearchCondition* where = statement->getSearchCondition();
    m_bHasWhereClause = where != nullptr;
    if (where == nullptr || !m_bHasJoinCondition) {
        // One query over all FROM tables (none without WHERE).
        if (where != nullptr) {
            m_strQuery = where->getCondition();
        }
        m_vectorTableNameList = statement->getFromTableStringList();
        fillSectionLists(statement);
        return;
    }

    // A join: one query per table, the conditions of one table joined by AND.
    m_vectorTableNameList.clear();
    for (const ConditionUnit& unit : where->getVectorSearchCondition()) {
        if (unit.isJoinCondition()) {
            m_vectorJoinConditionList.push_back(unit.getCondition());
            continue;
        }
        auto at = std::find(m_vectorTableNameList.begin(), m_vectorTableNameList.end(), unit.getTableName());
        if (at != m_vectorTableNameList.end()) {
            // The position in the table list is also the index of the table's condition text. That
            // text is wrapped in a new unit so that add can join the next condition to it, and the
            // result replaces the old text.
            ConditionUnit merged(unit.getTableName(), m_vectorSelectionList[at - m_vectorTableNameList.begin()]);
            merged.add(unit, ASTAndLogicOp);
            m_vectorSelectionList[at - m_vectorTableNameList.begin()] = merged.getCondition();
        } else {
            m_vectorSelectionList.push_back(unit.getCondition());
            m_vectorTableNameList.push_back(unit.getTableName());
        }
    }
    for (const std::string& table : statement->getFromTableStringList()) {
        if (!contains(m_vectorTableNameList, table)) {
            // The empty text stands for a table without conditions and keeps both lists the same
            // length.
            m_vectorSelectionList.push_back("");
            m_vectorTableNameList.push_back(table);
        }
    }
    // For a join "*" stays as it is, because fillSectionLists would expand it to the sections of
    // just one table's schema.
    if (statement->isSelectionWildcard()) {
        m_vectorSectionNameList = {"*"};
        m_vectorSectionNameList2 = {"*"};
    } else {
        fillSectionLists(statement);
    }
    m_vectorGroupBySectionNameList = statement->getGroupByStringList();
}

// The section lists of the answer: every basic section of the first table's
// schema for "*", else the selection with the GROUP BY names it lacks.
void REVOPreprocessor::fillSectionLists(ManipulativeStatement* statement) {
    if (statement->isSelectionWildcard()) {
        m_vectorSectionNameList.clear();
        m_vectorSectionNameList2.clear();
        Cschema_info_t schema;
        // m_vectorTableNameList must be set before this call, as its first entry picks the schema.
        // If none is found, both section lists stay empty.
        if (m_vectorTableNameList.empty() || getSchema(m_vectorTableNameList[0], schema) != 0) {
            std::printf(" REVO make query -- cannot find schema\n");
            return;
        }
        for (const Cbasic_section_t& section : schema.basic_sections) {
            m_vectorSectionNameList.push_back(section.section_name);
        }
        m_vectorSectionNameList2 = m_vectorSectionNameList;
        return;
    }
    m_vectorSectionNameList = statement->getSelectionStringList();
    m_vectorSectionNameList2 = statement->getSelectionStringList2();
    // Just the first list is extended. With A selected and GROUP BY A, B it becomes A, B, while
    // m_vectorSectionNameList2 keeps the selection alone.
    for (const std::string& name : statement->getGroupByStringList()) {
        if (!contains(m_vectorSectionNameList, name)) {
            m_vectorSectionNameList.push_back(name);
        }
    }
}

// Splits the name at its first dot: "Person.Name" looks for Name in the schema that lists Person.
// A name without a dot is looked up through the first entry of tables. The result is false when
// there is no such entry, no schema for the table or no such section.
bool REVOPreprocessor::doesSectionExist(std::string name, std::vector<std::string>& tables) {
    RevoTrace trace("REVOPreprocessor::doesSectionExist");
    std::string table;
    std::string section = name;
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
        table = name.substr(0, dot);
        section = name.substr(dot + 1);
    } else if (!tables.empty()) {
        table = tables[0];
    } else {
        return false;
    }
    Cschema_info_t schema;
    if (getSchema(table, schema) != 0) {
        return false;
    }
    return std::any_of(schema.basic_sections.begin(), schema.basic_sections.end(),
                       [&section](const Cbasic_section_t& s) { return s.section_name == section; });
}

bool REVOPreprocessor::isStringInList(std::vector<std::string> list, const std::string& key) {
    RevoTrace trace("REVOPreprocessor::isStringInList");
    return contains(list, key);
}

// Returns 0 when found and -1 when not, so callers test for != 0. The first schema that lists the
// table wins and is copied whole into the argument, which stays unchanged on -1.
int REVOPreprocessor::getSchema(const std::string& tableName, Cschema_info_t& schema) {
    RevoTrace trace("REVOPreprocessor::getSchema");
    for (const Cschema_info_t& s : m_vectorSchemaInfo) {
        for (const Ctable_info_t& t : s.tables) {
            if (t.table_name == tableName) {
                schema = s;
                return 0;
            }
        }
    }
    return -1;
}

// For a join the conditions are in selection_list and join_condition_list, because makeQuery
// writes m_strQuery only when there is no join.
void REVOPreprocessor::copyTo(Cparameter_t& record) const {
    record.table_namelist = m_vectorTableNameList;
    record.query = m_strQuery;
    record.join_condition_list = m_vectorJoinConditionList;
    record.selection_list = m_vectorSelectionList;
    record.section_namelist = m_vectorSectionNameList;
    record.section_namelist2 = m_vectorSectionNameList2;
    record.section_namelist3 = m_vectorSectionNameList3;
    record.groupby_section_namelist = m_vectorGroupBySectionNameList;
    record.orderby_section_namelist = m_vectorOrderingSectionNameList;
    record.ordering_typelist = m_vectorOrderingTypeList;
    record.distinct = isDistinct();
}

void REVOPreprocessor::printLists() const {
    const struct {
        const char* label;
        // A reference, so building the table of labels copies none of the lists.
        const std::vector<std::string>& list;
    } lines[] = {
        {"*** SELECTION_LIST: ", m_vectorSelectionList},
        {"*** TABLE_LIST: ", m_vectorTableNameList},
        {"*** JOIN_LIST: ", m_vectorJoinConditionList},
        {"*** SECTION_NAMELIST: ", m_vectorSectionNameList},
        {"*** SECTION_NAMELIST2: ", m_vectorSectionNameList2},
        {"*** SECTION_NAMELIST3: ", m_vectorSectionNameList3},
        {"*** GROUPBY_SECTION_NAMELIST: ", m_vectorGroupBySectionNameList},
        {"*** ORDERBY_SECTION_NAMELIST: ", m_vectorOrderingSectionNameList},
    };
    for (const auto& line : lines) {
        std::printf("%s%s\n", line.label, joined(line.list).c_str());
    }
    std::printf("*** QUERY: %s ***\n", m_strQuery.c_str());
}
