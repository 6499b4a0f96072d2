// document_extract DocFile Delimiter OutFile [encoding]: writes every
// document of a lone table document file as tagged text (reconstruct_m).
//
// Exit status: 0 after "Success !!", 1 otherwise.
#include <db.h>

#include <iostream>
#include <memory>
#include <string>

#include "reconstruct/reconstruct_m.h"

namespace {

void usage(const char* program) {
    std::cout << "Usage:" << program << " DocFile Delimiter OutFile [encoding default=euckr]\n"
              << "  -DocFile   : QUARVEL Doc file\n"
              << "  -Delimiter : Document delimiter \n"
              << "  -OutFile   : Output file \n"
              << "  -encoding  : encoding type default:euckr (utf8|euckr) " << std::endl;
}

const std::string kRule(56, '-');

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name, so three arguments make 4 and an added encoding makes 5; any
    // other count ends here, before argv[1] to argv[3] are read.
    if (argc != 4 && argc != 5) {
        usage(argv[0]);
        return 1;
    }
    const std::string docFile = argv[1], delimiter = argv[2], outFile = argv[3];
    const std::string encoding = argc == 5 ? argv[4] : "euckr";
    // The match is exact and case-sensitive: "UTF8" or "utf-8" is refused, before the document
    // file is looked at.
    if (encoding != "euckr" && encoding != "utf8") {
        std::cout << "check encoding type..." << std::endl;
        return 1;
    }
    std::string tableName;
    if (get_table_name(docFile, tableName) != 0) return 1;

    auto engine = std::make_unique<reconstruct_m>();
    // Set before extract_schema, whose arguments are all outputs and carry no path.
    engine->table = docFile;
    std::string storedName, storedAlias;
    Q_TABLE_SCHEMA schema;
    // Must come before extract_doc, which is handed the schema filled in here. A nonzero code is
    // printed as text and becomes exit status 1, whatever its value.
    int rc = engine->extract_schema(storedName, storedAlias, schema);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    std::cout << kRule << "\n"
              << " Start extract document form " << docFile << " table " << std::endl;
    // Reached only with a schema that was read without error; a failure here ends with status 1
    // and no "Success !!" line.
    rc = engine->extract_doc(schema, docFile, delimiter, outFile, encoding);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    std::cout << kRule << "\n"
              << "Success !!" << std::endl;
    return 0;
}
