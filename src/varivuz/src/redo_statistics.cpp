// Minimum, maximum, sum, average or count of sections over whole tables,
// computed from the sections' indexes.
#include <iostream>

#include "reru/reru.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

// The aggregate code of a function name (exact, case-sensitive); 0 unknown.
int functionCode(const std::string& name) {
    // The order here is the code: a name's position plus one is cast to revo_function_t, so MIN
    // gives 1 and COUNT gives 5. Reordering the list would silently ask for another aggregate.
    static const char* const names[] = {"MIN", "MAX", "SUM", "AVG", "COUNT"};
    for (int i = 0; i < 5; ++i)
        if (name == names[i]) return i + 1;
    return 0;
}

}  // namespace

int Redo::StatisticalSectionManager(const std::vector<std::string>& tables, const std::vector<std::string>& sections,
                                    const std::string& function, std::vector<std::string>& values) {
    if (tables.empty()) return -2100;
    if (sections.empty()) return -2207;
    // Results come table by table, so two tables and three sections append six values, the first
    // three from the first table. The caller's vector is not cleared, and a failure part way
    // leaves the values already appended.
    for (const std::string& name : tables) {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        int rc = tablesInfo->FindTable(name, table, schema);
        if (rc != 0) return rc;
        for (const std::string& section : sections) {
            // Checked after the table lookup, so an unregistered first table is reported before an
            // unknown function name.
            const int code = functionCode(function);
            if (code == 0) return -2909;
            revo_result_t result;
            rc = rm->REVO_Aggregation_Function(nullptr, table, schema, section, revo_function_t(code), result);
            if (rc != 0) {
                DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
                return rc;
            }
            values.push_back(result.value);
        }
    }
    return 0;
}
