// One input of the REVO fuzzer, shared with the test suite's replay of its
// corpus: the text goes through the front end and, for a SELECT, through the
// validation against two schema descriptions.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "imql/REVOException.h"
#include "imql/REVOParser.h"
#include "imql/REVOPreprocessor.h"

inline std::vector<Cschema_info_t> RevoCaseSchemas() {
    std::vector<Cschema_info_t> schemas(2);
    schemas[0].schema_name = "library";
    schemas[1].schema_name = "people";
    for (const char* t : {"book", "journal"}) {
        schemas[0].tables.emplace_back().table_name = t;
    }
    schemas[1].tables.emplace_back().table_name = "author";
    for (const char* s : {"title", "price", "year", "id", "x"}) {
        schemas[0].basic_sections.emplace_back().section_name = s;
    }
    for (const char* s : {"name", "aid", "x"}) {
        schemas[1].basic_sections.emplace_back().section_name = s;
    }
    return schemas;
}

// 0 accepted, -1 refused by the parser, 1 refused by the validation. Aborts
// when a refusal comes without a message or the tree outlives the parse.
inline int RunRevoCase(const std::string& text) {
    ManipulativeStatement* select = nullptr;
    SchemaViewStatement* view = nullptr;
    int result = 0;
    {
        REVOParser parser;
        result = parser.parseREVO(select, view, text);
        if (result == -1 && parser.getErrorMsg().empty()) {
            std::abort();
        }
    }
    if (sql != nullptr) {
        std::abort();
    }
    if (result == 0 && select != nullptr) {
        REVOPreprocessor preprocessor;
        try {
            preprocessor.preprocess(RevoCaseSchemas(), select);
        } catch (const REVOException& e) {
            if (*e.what() == '\0') {
                std::abort();
            }
            result = 1;
        }
    }
    delete select;
    delete view;
    return result;
}
