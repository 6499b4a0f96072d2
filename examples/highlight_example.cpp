// highlight_example SET_ID: how a client pages a stored result set with
// hit highlighting. It asks the server on 127.0.0.1:40000 for the set's
// information, then for its first three documents with six sections
// highlighted and summarised, and prints each document's highlighted
// "PARAINFO" paragraph in the console's character set.
//
// The client library's own console lines are silenced during each
// exchange. Exit status 0, or 255 for a bad command line or a failed
// request (after "ERROR : message(code)").
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>

#include "protocol/ClientLIB.h"
#include "protocol/StdoutRedirect.h"
#include "share/console_text.h"

namespace {

int request(ClientLIB& client, const std::string& name, Cparameter_t& in, Cparameter_t& out) {
    const bool silenced = RedirectStdoutInit() == 0;
    const int rc = client.Request(name, in, out);
    if (silenced) RedirectStdoutClose();
    if (rc != 0) std::cout << "ERROR : " << out.errmsg << "(" << out.errcode << ")" << std::endl;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");  // the paragraphs in the console's character set
    if (argc != 2) {
        std::cout << "Usage: " << argv[0] << " <set_id>" << std::endl;
        return 255;
    }
    const unsigned set_id = static_cast<unsigned>(std::atoi(argv[1]));
    ClientLIB client("127.0.0.1", 40000, false);

    Cparameter_t info_in, info_out;
    info_in.set_id = set_id;
    if (request(client, "GET_SET_INFO", info_in, info_out) != 0) return 255;

    Cparameter_t in, out;
    in.set_id = set_id;
    in.start_position = 0;
    in.counter = 3;
    in.section_namelist = {"_QUARVEL_ALL_SECTIONS_"};
    for (const char* section : {"PARAINFO", "BKTITLE", "HBKTITLE", "AUTHOR", "HAUTHOR", "MAKEBKTITLE"}) {
        Cdisplay_t display;
        display.section_name = section;
        display.highlight_method = 2;
        display.start_tag = "<font color=red>";
        display.end_tag = "</font>";
        display.summary_method = 1;
        display.summary_length = 200;
        in.displays.push_back(display);
    }
    if (request(client, "GET_DOCUMENTS_FROM_RESULT", in, out) != 0) return 255;

    const std::string rule(78, '=');
    std::cout << rule << "\n";
    for (const Cdocument_t& doc : out.documents) {
        std::cout << "<p>[TableID:" << doc.table_id << "] [DocID:" << doc.document_id << "]\n";
        for (const Csection_t& section : doc.sections)
            if (section.section_name == "PARAINFO")
                std::cout << "\t<p>[" << section.section_name << "]:" << ToConsole(section.getSectionValue()) << "\n";
    }
    std::cout << "service time:" << out.service_time << "\n" << rule << "\n" << std::endl;
    return 0;
}
