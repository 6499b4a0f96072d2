// quarvel_export: one database of a volume as a bundle from which another
// installation rebuilds it.
//   quarvel_export -v dbdir [-b basedir] [-f plain|xml|csv] [-s schema]...
//                  [-t table]... [-u] [-c count] [-r] [-i]
// Exit status: 0 when everything was exported; 2 when only values were
// reported that the loader would not read back as stored; 1 when anything
// failed (the run goes on after a failed step, its messages kept).
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <string>

#include "dump_texts.h"
#include "export_info.h"
#include "export_steps.h"
#include "qsm/reading_process.h"
#include "share/Conversion.h"
#include "share/tool_stop.h"
#include "volume_listing.h"

namespace {

void usage() {
    std::cout << "quarvel_export Ver 3.1.30 on x86_64-unknown-linux-gnu\n"
              << "Maintained by the Quarvel project's maintainers.\n\n"
              << "Program to export DATABASE\n"
              << "Usage: quarvel_export -v dbdir [-b basedir] [-s schema] [-t table] [-u]...\n\n"
              << "  -h,   Show this help-message\n"
              << "  -v,   Directory of quarvel db (=volume dir)\n"
              << "  -i*,  show database information\n"
              << "  -b*,  Base directory for export\n"
              << "  -f*,  file format(plain+,xml,csv)\n"
              << "  -s*,  schema name(all schemas+)\n"
              << "  -t*,  table name(all tables+)\n"
              << "  -u*,  data encoding_type(euc-kr+,utf-8)\n"
              << "  -c*,  document count(default=total documents)\n"
              << "  -r*,  reuse system sections(default=no)\n\n"
              << "        * = it is optional.\n"
              << "        + = Default if not provided explicitly.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    std::setlocale(LC_ALL, "");
    if (argc < 3) {
        usage();
        return 1;
    }
    T_EXPORT info;
    init_t_export(info);
    std::string volume, base;
    std::set<std::string> schemas, tables;
    bool listing = false;
    int c;
    while ((c = getopt(argc, argv, "v:b:f:s:t:c:urih")) != -1) {
        switch (c) {
            case 'v': volume = optarg; break;
            case 'b': base = optarg; break;
            case 'f': {
                const std::string f = optarg;
                if (f == "plain") {
                    info.format_flag = kFormatPlain;
                } else if (f == "xml") {
                    info.format_flag = kFormatXml;
                } else if (f == "csv") {
                    info.format_flag = kFormatCsv;
                } else {
                    std::cout << "ERROR : NOT SUPPORTED DATA TYPE \"" << f << "\"\n\n";
                    usage();
                    return 1;
                }
                break;
            }
            case 's': schemas.insert(optarg); break;
            case 't': tables.insert(optarg); break;
            case 'u': info.utf8_encoding_flag = 1; break;
            case 'c':
                // A count the int cannot hold would wrap into another count.
                if (!Conversion::ReadNumberInRange(std::string(optarg), info.document_count)) {
                    std::cout << "ERROR : document count [" << optarg << "] is out of range" << std::endl;
                    return 1;
                }
                break;
            case 'r': info.reuse_date_flag = 1; break;
            case 'i': listing = true; break;
            case 'h': usage(); return 0;
            default: usage(); return 1;
        }
    }
    if (volume.empty()) {
        usage();
        return 1;
    }

    rm_m rm;
    HeldDatabase held(rm);
    bool failed = false;
    if (make_export_info(rm, volume, base, info.utf8_encoding_flag, info.reuse_date_flag, schemas, tables, info) != 0)
        failed = true;
    const int mode = check_running_mode(rm, info);
    if (mode < 0) return 1;
    if (mode != 0) failed = true;
    if (listing) {
        // The listing opens the volume through its own handle.
        if (HeldDatabase::release() != 0) failed = true;
        return show_database_info(info.db_dir, false, true) != 0 || failed ? 1 : 0;
    }

    if (const std::string why = database_name_problem(info.db_name); !why.empty()) {
        std::cout << "ERROR : database name[" << info.db_name << "] cannot be exported: " << why << "\n";
        return 1;
    }
    if (make_directory(info) != 0) return 1;

    if (do_export_stopword(rm, info) != 0) failed = true;
    if (do_export_create_schema(rm, info) != 0) failed = true;
    int rc = 0;
    switch (info.format_flag) {
        case kFormatPlain: rc = do_export_loader_schema_plain(rm, info); break;
        case kFormatXml: rc = do_export_loader_schema_xml(rm, info); break;
        default: rc = do_export_loader_schema_csv(rm, info);
    }
    if (rc != 0) failed = true;
    if (do_export_loader_schema_xmltable(rm, info) != 0) failed = true;
    if (make_config_file(info) != 0 || make_misc_file(info) != 0) return 1;

    long warnings = 0;
    // A stop ends the run after the document in hand, its table closed.
    if (info.document_count != 0)
        for (const std::string& t : info.table_names)
            if (tool_stop::Requested() || do_export_table(rm, t, info, warnings) != 0) failed = true;
    if (HeldDatabase::release() != 0) failed = true;
    std::cout.flush();
    if (failed || !std::cout) return 1;
    return warnings != 0 ? 2 : 0;
}
