// The process-wide objects of the engine; the program that runs the engine
// sets them.
#include "varivuz/engine_state.h"

VadeZuvido* tablesInfo = nullptr;
Reru* rm = nullptr;
set_m* sm = nullptr;
summary_m* sum_m = nullptr;
bool bsummary_db_checking = false;
memory_db* mem_m = nullptr;
RedoUserQuery* userQuery = nullptr;
