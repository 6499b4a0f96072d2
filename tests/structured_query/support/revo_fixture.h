// Statements of the tests parsed through the front end, and the schema
// descriptions the validation tests check them against.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imql/ManipulativeStatement.h"
#include "imql/REVOParser.h"
#include "protocol/ObjectClasses.h"

// The SELECT of the statement (null when parseREVO fails or gives none).
std::unique_ptr<ManipulativeStatement> ParseSelect(const std::string& statement);

// Schemas "library" (tables book and journal: title, price, year, id, x, y,
// z), "A" (table a: title, id, x, y, z), "B" (table b: name, aid, x, y),
// "C" (table c: cid, x) and "staff" (table emp: dept, name, salary).
std::vector<Cschema_info_t> TestSchemas();
