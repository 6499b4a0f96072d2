// quarvel_dump_xml: writes every document of one XML-type table as an XML
// file into the current directory (DataManager::DumpXml), optionally with
// one attribute of every node set to the node's level or type.
//
// Exit status: 0 after success; 1 after the usage text; otherwise the
// failing code, of which the system reports the low eight bits.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>

#include "dm/data_manager.h"
#include "qsm/reading_process.h"
#include "share/iconv_str.h"
#include "share/quarvel_error.h"
#include "share/tool_stop.h"

namespace {

int usage() {
    std::cout << "\n"
              << "usage: quarvel_dump_xml -v volume_dir -d db_name -t table_name "
                 "-o output_ecnoding(default=\"UTF-8\")\n"
              << "\t or quarvel_dump_xml -v volume_dir -d db_name -t table_name "
                 "-o output_ecnoding(default=\"UTF-8\") -e element_name -a attribute_name -s system_section_name\n"
              << "\n";
    std::cout.flush();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    std::string volume, db, table, encoding = "UTF-8", element, attribute, sys_section;
    int c;
    while ((c = getopt(argc, argv, "v:d:t:o:e:a:s:")) != -1) {
        switch (c) {
            case 'v': volume = optarg; break;
            case 'd': db = optarg; break;
            case 't': table = optarg; break;
            case 'o': encoding = optarg; break;
            case 'e': element = optarg; break;
            case 'a': attribute = optarg; break;
            case 's': sys_section = optarg; break;
            default: return usage();
        }
    }
    if (volume.empty() || db.empty() || table.empty()) return usage();

    auto dm = std::make_unique<DataManager>(volume, std::string(), true, false);
    int rc = dm->OpenDatabase(db);
    if (rc == 0) rc = dm->OpenTable(table, false);
    if (rc == 0) {
        rc = dm->DumpXml(table, encoding, EUCONVCODE(element), EUCONVCODE(attribute), EUCONVCODE(sys_section));
    }
    if (rc != 0) QuarvelError::PrintError(rc);
    dm.reset();
    return rc;
}
