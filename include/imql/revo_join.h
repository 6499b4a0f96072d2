// Equi-joins of REVO statements through the temporary database. Every FROM
// table gets its own natural query (an empty one: all its documents), run
// by the retrieval engine as a stored result set; the join conditions
// become a chain of steps, each joining the rows so far (at first a base
// table) with one more table by sorting both sides on their keys and
// merging them. A step's rows go to a table of the temporary database; the
// last step's table is the join result, read back by windows.
//
// Joined row: the left row's sections, then the right row's, each named
// with its table ("T.section"), with the data type of its schema.
//
// The functions work on the request and answer records and on the process
// objects of the engine (varivuz/engine_state.h) and `tdm`; they keep
// nothing between calls, and one process runs one join at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imql/temp_db_m.h"
#include "protocol/ObjectClasses.h"

// At most this many rows come out of one join step: a step that finds more
// pairs keeps the first in merge order and says so on the console.
inline constexpr std::size_t REVO_JOIN_ROW_LIMIT = 10000;

// One join step: the left table (in a later step, a table already in the
// rows so far), the table it adds, and its key pairs in condition order.
class JoinInfo {
public:
    JoinInfo(const std::string& left, const std::string& right) : leftTable(left), rightTable(right) {}
    void AddJoinSection(const std::string& left, const std::string& right) {
        leftSections.push_back(left);
        rightSections.push_back(right);
    }
    int GetSectionNum() const { return static_cast<int>(leftSections.size()); }

    std::string leftTable, rightTable;
    std::vector<std::string> leftSections, rightSections;
};

// The steps of the request's join conditions ("T1.a=T2.b", FROM order in
// `tables`): 0, -9012 (malformed condition, one table on both sides), -9010
// (a section that is no basic section of its table, compared with case) or
// the engine's code.
int MakeJoinInfo(const std::vector<std::string>& tables, const std::vector<std::string>& conditions,
                 std::vector<JoinInfo>& steps);

// The whole join of the request (table_namelist, selection_list,
// join_condition_list): the answer's total_df (joined rows), query_type 2
// and result_table_name; no table when a table's query finds nothing.
// The result's name is the one paging takes (temp_db_m::ResultName).
// 0, -9012 (fewer than two tables, no condition, a bad condition, a name
// or type too long for a stored section), -9010, -9011 (a missing key, no
// comparable key type), or the code of the engine or the temporary
// database.
int DO_Join(const Cparameter_t& request, Cparameter_t& answer);

// The window of `counter` rows from row `start_position` (0-based) of the
// request's result_table_name into the answer's documents, and the name and
// data type of every section of the table's rows into schema.basic_sections.
int DO_GetJoinResult(const Cparameter_t& request, Cparameter_t& answer, Cschema_info_t& schema);

// A window of a stored result (a name from DO_Join or StoreAggResult) as
// documents (table id 1, document id = row in the window, weight 1): 0,
// -6412 for a table the store does not have or a result whose table has
// been taken again since, or -6411 when it cannot be read. An empty table
// sets the answer's total_df to 0.
int SelectTemporaryTable(const std::string& table, std::uint32_t start, std::uint32_t count, Cparameter_t& answer);

// Stores the documents as the rows of the next temporary table, each
// section with the data type that schema.basic_sections gives its name
// ("QSTRING" for one it does not list); `table` receives the result's
// name (temp_db_m::ResultName). 0, -9012 for a name or type too long for a
// stored section, or -6410.
int StoreAggResult(const Cschema_info_t& schema, const std::vector<Cdocument_t>& docs, std::string& table);

// Key comparison of two rows by their key values under the left keys' data
// types: QINT and QUINT as 64-bit integers (QUINT unsigned), QFLOAT as
// double, QSTRING, QBOOL and QCHAR byte-wise, other types not compared (a
// value that is no number reads as 0). 0 equal, 1 left greater, 2 left
// smaller, -1 when no key has a comparable type.
int CompareTuple(const std::vector<std::string>& left, const std::vector<std::string>& right,
                 const std::vector<std::string>& types);
