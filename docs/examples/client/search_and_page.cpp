// search_and_page HOST PORT TABLE QUERY SECTION [PAGE_SIZE]
//
// Searches TABLE of the server on HOST:PORT with the natural query QUERY,
// then reads the whole result, PAGE_SIZE documents at a time (10 when not
// given), and prints each document's table id, document id, primary key
// and the value of SECTION. Exit status 0, 1 when a request fails, 2 for a
// bad command line.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "request.h"

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::cerr << "Usage: " << argv[0] << " HOST PORT TABLE QUERY SECTION [PAGE_SIZE]\n";
        return 2;
    }
    const uint32_t page_size = argc == 7 ? static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10)) : 10;
    if (page_size == 0) {
        std::cerr << "PAGE_SIZE must be a positive number\n";
        return 2;
    }
    ClientLIB client(argv[1], std::atoi(argv[2]), false);

    // The search: its hits are stored on the server as a result set.
    Cparameter_t search, result;
    search.table_namelist = {argv[3]};
    search.query = argv[4];
    search.method = 0;          // the Boolean model
    search.space_operator = 0;  // a blank between two words means AND
    if (ask(client, "RETRIEVE", search, result) != CLIENT_OK) return 1;
    std::cout << "result set " << result.set_id << ": " << result.total_df << " documents\n";

    // The pages of the stored set. A fresh answer record for every request.
    for (uint32_t start = 0; start < result.total_df; start += page_size) {
        Cparameter_t page, documents;
        page.set_id = result.set_id;
        page.start_position = start;
        page.counter = page_size;
        page.section_namelist = {argv[5]};
        if (ask(client, "GET_DOCUMENTS_FROM_RESULT", page, documents) != CLIENT_OK) return 1;
        std::cout << "page at " << start << ": " << documents.documents.size() << " documents\n";
        for (const Cdocument_t& d : documents.documents) {
            std::cout << "  [" << d.table_id << ":" << d.document_id << "] " << d.primary_key;
            for (const Csection_t& s : d.sections) std::cout << " | " << s.section_name << ": " << s.section_value;
            std::cout << "\n";
        }
    }
    return 0;
}
