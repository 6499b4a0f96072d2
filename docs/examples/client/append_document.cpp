// append_document HOST PORT TABLE NAME=VALUE...
//
// Appends one document to TABLE of the server on HOST:PORT, with one
// section per NAME=VALUE argument (plain text; the primary-key sections of
// the table's schema must be among them), then finds it again by its
// primary key. The client's address must be marked ADMIN="YES" in the
// server's access list. Exit status 0, 1 when a request fails, 2 for a
// bad command line.
#include <cstdlib>
#include <iostream>
#include <string>

#include "request.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "Usage: " << argv[0] << " HOST PORT TABLE NAME=VALUE...\n";
        return 2;
    }
    ClientLIB client(argv[1], std::atoi(argv[2]), false);
    const std::string table = argv[3];

    // A write names its table by id: the database information lists them.
    Cparameter_t info_request, info;
    if (ask(client, "GET_DB_INFO", info_request, info) != CLIENT_OK) return 1;
    short table_id = 0;
    for (const Cschema_info_t& schema : info.schemas)
        for (const Ctable_info_t& t : schema.tables)
            if (t.table_name == table) table_id = t.table_id;
    if (table_id == 0) {
        std::cerr << "no table " << table << " in database " << info.db_name << "\n";
        return 1;
    }

    // The document: section values are stored as given, so they are plain
    // text (not the Csection_t(name, bytes, length) constructor, which
    // keeps its bytes Base64-encoded).
    Cdocument_t document;
    document.table_id = table_id;
    for (int k = 4; k < argc; ++k) {
        const std::string pair = argv[k];
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "not NAME=VALUE: " << pair << "\n";
            return 2;
        }
        Csection_t section;
        section.section_name = pair.substr(0, eq);
        section.section_value = pair.substr(eq + 1);
        document.sections.push_back(section);
    }

    Cparameter_t append, appended;
    append.documents = {document};
    if (ask(client, "APPEND_DOCUMENT", append, appended) != CLIENT_OK) return 1;
    std::cout << "appended document " << appended.documents.at(0).document_id << " to " << table << " (table id "
              << table_id << ")\n";

    // The same document found by its primary key.
    Cparameter_t lookup, found;
    lookup.documents = {document};
    lookup.table_namelist = {table};
    if (ask(client, "GET_DOCUMENT_ID_WITH_DOCUMENT", lookup, found) != CLIENT_OK) return 1;
    for (const Cdocument_t& d : found.documents)
        std::cout << "found by primary key: document " << d.document_id << " (table id " << d.table_id << ")\n";
    return 0;
}
