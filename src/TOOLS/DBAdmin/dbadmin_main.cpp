// quarvel_dbadmin: the database administration tool. Reads the command line,
// refuses commands that may not share a run, finds the volume in the schema
// file and runs the commands in a fixed order, one run-log record each.
#include <clocale>
#include <cstdint>
#include <iostream>
#include <string>
#include <unistd.h>

#include "admin/admin_guard.h"
#include "admin/index_commands.h"
#include "admin/load_commands.h"
#include "admin/schema_commands.h"
#include "admin/xml_bulk_commands.h"
#include "schema/schema_command_text.h"
#include "share/file_util.h"
#include "share/stopwatch.h"
#include "share/version_file.h"

namespace {

// Turns the command line into one run of administration commands. The option record is filled
// completely by getopt before check_options refuses combinations that may not share a run, and
// only then is the volume directory taken from the schema file. Schema-file commands pass
// block_checks and then run_block, which calls the processing function and appends a record to the
// log; -C and -D build a small schema text and hand it over directly. strDBVol and log_filename
// are shared state that must be set before the first block. A failed load or XML command, or a
// negative -i result, ends the run at once; other failures only make the final status -1.
struct CommandOptions {
    bool create_schema_given = false;
    bool load_schema_given = false;
    bool index_schema_given = false;
    bool csv_load_schema_given = false;
    bool csv_index_schema_given = false;
    bool rebuild_index_schema_given = false;
    bool xml_bulk_load_schema_given = false;
    bool xml_bulk_index_schema_given = false;
    // Set by -I. It shares the -i block in main, and check_options keeps the two from being given
    // together.
    bool index_schema_external_given = false;
    // The flag, not the string, tells whether -s was given, so an empty argument still counts as
    // given and is left to the existence check.
    bool schema_filename_given = false;
    std::string schema_filename;
    bool force_schema_given = false;
    // 0 means that no size was chosen; budget() in main then fills in the probed memory.
    int mem_size = 0;
    bool create_db_given = false;
    bool drop_db_given = false;
    bool volume_dir_given = false;
    bool database_name_given = false;
    std::string volume_dir;
    std::string database_name;
};

// Only prints. The callers in main choose the exit status, which is 0 for a plain -? and -1 for a
// bare call or a refused option.
void usage() {
    static const char* const lines[] = {
        "",
        "Administration program for the QUARVEL database. ",
        "Usage: quarvel_dbadmin [COMMANDS]... ",
        " ",
        "  -?, --help             Show this help-message ",
        " ",
        "Class 1 : Schema-file based commands( belows can be combined ) ",
        "  -c, --process          Process a database schema depends on database-schema  ",
        "                         file which include creating/deleting databases,  ",
        "                         table-schemas and tables. ",
        "  -l, --load             Load documents into each tables by loader-schema file. ",
        "  -i, --index            Create indexes by using memory",
        "  -b, --xml-bulk-loading \t  Load xml files in bulk by a given schema",
        "  -x, --xml-bulk-indexing \t  Index xml files in bulk by a given schema",
        "  -q, --csv-bulk-loading \t  Load csv files in bulk by a given schema",
        "  -w, --csv-bulk-indexing \t  Index csv files in bulk by a given schema",
        "  -s, --schema filename  Schema filename ",
        "  -f, --force            Force processing ",
        "  -m, --mem size(MB)     Max memory size to be used (100~2000). ",
        " ",
        "The parser has intrinsic supports for the following encodings: ",
        "    UTF-8, EUC-KR, ISO8859-1, UTF-16 .... ",
        " ",
    };
    std::cout << "quarvel_dbadmin Ver " << QUARVEL_PROGRAM_VERSION << " on "
              << "x86_64-unknown-linux-gnu" << std::endl;
    for (const char* l : lines) std::cout << l << std::endl;
}

// Judges the set of given options, not their order on the command line. It returns nothing, so a
// refusal depends on print_msg_exit not coming back. The pairs left possible are -l with -i or -I,
// -q with -w, and -b with -x, each a load followed by its indexing. -C and -D appear in no row and
// may be added to any run.
void check_options(const CommandOptions& o) {
    bool c = o.create_schema_given, l = o.load_schema_given, i = o.index_schema_given,
         I = o.index_schema_external_given, q = o.csv_load_schema_given, w = o.csv_index_schema_given,
         b = o.xml_bulk_load_schema_given, x = o.xml_bulk_index_schema_given, r = o.rebuild_index_schema_given;
    struct Rule {
        bool given;
        bool others;
        const char* msg;
    };
    // The first matching row gives the message. With -c -l the c row matches before the l row is
    // looked at; with -l -i neither row matches, since l does not list i and i does not list l. A
    // new command needs its own row and a place in the others column of the existing rows.
    const Rule rules[] = {
        {c, l || i || I || q || w || b || x || r, "-c option could not be used following options(\"-liqwbx\")."},
        {l, c || q || w || b || x || r, "-l option could not be used following options(\"-cqwbx\")."},
        {i, c || I || q || w || b || x || r, "-i option could not be used following options(\"-cqwbx\")."},
        {I, c || i || q || w || b || x || r, "-I option could not be used following options(\"-cqwbx\")."},
        {q, c || l || i || I || b || x || r, "-q option could not be used following options(\"-clibx\")."},
        {w, c || l || i || I || b || x || r, "-w option could not be used following options(\"-clibx\")."},
        {b, c || l || i || I || q || w || r, "-b option could not be used following options(\"-cliqw\")."},
        {x, c || l || i || I || q || w || r, "-x option could not be used following options(\"-cliqw\")."},
        {r, c || l || i || I || q || w || b || x, "-r option could not be used following options(\"-clibxqw\")."},
    };
    for (const Rule& rule : rules)
        if (rule.given && rule.others) print_msg_exit(rule.msg);
}

// The fixed texts of one command block. The three marker lines are printed when the volume holds
// an interruption marker, the header opens the log record, and the tail labels the elapsed time. A
// null tail makes run_block leave out the timing and write a RESULT line instead.
struct Block {
    const char* marker[3];
    const char* header;
    const char* tail;
};

const Block kCreate = {
    {"=====  WARNING Message while creating schema/table =====", "Maybe, 'Ctrl-C' may have been pushed",
     "First, execute db_env_init or remove your volume directory.."},
    "PROCESS DATABASE SCHEMA FILE",
    nullptr};
const Block kLoad = {{"=====  ERROR Message while loading documents =====", "Maybe, 'Ctrl-C' may have been pushed",
                      "Delete your volume directory and re-create your database"},
                     "PROCESS LOADER SCHEMA FILE",
                     "TOTAL LOADING TIME "};
// Copies the pointers out of kLoad, so it has to stay below it: objects in one source file are
// initialized in order of definition.
const Block kCsvLoad = {
    {kLoad.marker[0], kLoad.marker[1], kLoad.marker[2]}, "PROCESS CSV LOADER SCHEMA FILE", " TOTAL LOADING TIME"};
const char* const kIndexMarker[3] = {
    "=====  ERROR Message =====", "Delete your volume directory and re-create your database",
    "Maybe, 'Ctrl-C' may have been pushed before having finished loading documents "};
const Block kIndex = {
    {kIndexMarker[0], kIndexMarker[1], kIndexMarker[2]}, "PROCESS INDEX SCHEMA FILE", "TOTAL INDEXING TIME"};
const Block kCsvIndex = {
    {kIndexMarker[0], kIndexMarker[1], kIndexMarker[2]}, "PROCESS CSV INDEX SCHEMA FILE", "TOTAL CSV INDEXING TIME "};
const Block kRebuild = {{"=====  ERROR Message =====", "Delete your volume directory and re-create your database",
                         "Maybe, 'Ctrl-C' may have been pushed"},
                        "PROCESS REBUILD INDEX SCHEMA FILE",
                        "TOTAL REBUILDING INDEX TIME "};
// kRebuild must stay above this block and kXmlIndex for the same reason, as both take marker lines
// from it.
const Block kXmlLoad = {{kRebuild.marker[0], kRebuild.marker[1], kRebuild.marker[2]},
                        "PROCESS XML BULK LOADER SCHEMA FILE",
                        "TOTAL XML BULK LOADING TIME"};
const Block kXmlIndex = {{"=====  ERROR Message  =====", kRebuild.marker[1], kRebuild.marker[2]},
                         "PROCESS XML BULK INDEX SCHEMA FILE",
                         "TOTAL XML BULK INDEXING TIME"};

// The checks every schema-file command passes before it runs.
void block_checks(const CommandOptions& o, const Block& block) {
    // Runs before run_block, so a refusal here leaves no record in the log. The marker test reads
    // strDBVol, which main must have set by then.
    FileUtil fu;
    // The marker is tested first, so a volume with an interrupted run is reported even when the
    // schema file is missing too. This function never removes the marker.
    if (fu.IsExist(strDBVol + "/_db.ctrl_c")) {
        for (const char* l : block.marker) std::cout << l << std::endl;
        std::exit(-1);
    }
    if (!o.schema_filename_given) print_msg_exit("No schema filename was given. use -s option");
    if (!fu.IsExist(o.schema_filename)) print_msg_exit("File(" + o.schema_filename + ") does not exist");
}

// One timed command block with its run-log record (written when `keep`
// says so after the command). Returns the result.
template <typename Command, typename Keep = bool (*)()>
int run_block(
    const CommandOptions& o, const Block& block, UserTime& timer, Command command, Keep keep = [] { return true; }) {
    // The record is built in memory and appended in one go after the command, so a process that
    // dies inside the command leaves no entry for it.
    std::string record;
    MakeHeaderMessage(block.header, o.schema_filename, record);
    if (block.tail != nullptr) timer.StartTime();
    std::string desc;
    int rc = command(desc);
    // Asked only after the command, because the answer may depend on its outcome. On false the log
    // stays untouched, but the result still reaches the caller.
    if (!keep()) return rc;
    record += desc;
    // Only the untimed form writes the result code as text. A timed record shows the outcome only
    // as far as the command put it into desc.
    if (block.tail == nullptr) {
        record += rc == 0 ? "RESULT : SUCCESS\n" : "RESULT : FAILED\n";
        record += std::string(57, '#') + "\n";
    } else {
        timer.StopTime();
        std::string elapsed, tail;
        timer.GetTime(elapsed);
        MakeTailMessage(block.tail, o.schema_filename, elapsed, tail);
        record += tail;
    }
    FileUtil fu;
    fu.AppendFile(log_filename, record);
    return rc;
}

// -C and -D take their target from -v and -d rather than from a schema file, so block_checks does
// not serve them.
void need_volume_and_name(const CommandOptions& o) {
    if (!o.volume_dir_given) print_msg_exit("No volume directory was given. use -v option");
    if (!o.database_name_given) print_msg_exit("No database name was given. use -d option");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return -1;
    }
    // Korean console texts follow the locale's character set.
    setlocale(LC_CTYPE, "");
    CommandOptions o;
    double dMem = 0;
    bool command_given = false;
    // A command that builds indexes sizes its memory from the machine's.
    const auto index_command = [&](bool& given) {
        // Probed while parsing so that dMem is ready when budget() needs it. An -m elsewhere on
        // the line still wins, because the budget is worked out only after all options are read.
        get_system_memory(dMem);
        given = command_given = true;
    };
    int opt;
    // Nothing runs inside this loop, so "-l -s a.xml" and "-s a.xml -l" do the same. When an
    // option with a value is repeated, the last one counts. An option lacking its value comes back
    // as '?' with its letter in optopt: a bare -s prints the usage and returns -1.
    while ((opt = getopt(argc, argv, "?qwrbxcliIs:fm:CDv:d:")) != -1) {
        switch (opt) {
            case 'c': o.create_schema_given = command_given = true; break;
            case 'l': o.load_schema_given = command_given = true; break;
            case 'i': index_command(o.index_schema_given); break;
            case 'I': index_command(o.index_schema_external_given); break;
            case 'q': o.csv_load_schema_given = command_given = true; break;
            case 'w': index_command(o.csv_index_schema_given); break;
            case 'r': index_command(o.rebuild_index_schema_given); break;
            case 'b': o.xml_bulk_load_schema_given = command_given = true; break;
            case 'x': index_command(o.xml_bulk_index_schema_given); break;
            case 's':
                o.schema_filename_given = true;
                o.schema_filename = optarg;
                break;
            case 'f': o.force_schema_given = true; break;
            case 'm':
                // The probe comes first because the check is handed dMem, which is still 0 if no
                // index option came earlier.
                get_system_memory(dMem);
                check_memory_size(optarg, dMem, o.mem_size);
                break;
            case 'C': o.create_db_given = command_given = true; break;
            case 'D': o.drop_db_given = command_given = true; break;
            case 'v':
                o.volume_dir_given = true;
                o.volume_dir = optarg;
                break;
            case 'd':
                o.database_name_given = true;
                o.database_name = optarg;
                break;
            case '?':
                usage();
                // -? asked for the text; anything else the parser refused.
                return optopt == '?' || optopt == 0 ? 0 : -1;
            default: usage(); return -1;
        }
    }
    // -s, -f, -m, -v and -d only modify commands, so a line holding nothing else ends here.
    if (!command_given) print_msg_exit("No commands are given.");
    check_options(o);

    // A schema file that is a directory, empty or unreadable is refused with
    // its reason before anything reads it; a missing one is told by the
    // checks of the command blocks.
    if (o.schema_filename_given && FileUtil().IsExist(o.schema_filename) &&
        FileUtil::CheckInputFile(o.schema_filename) != 0)
        print_msg_exit("Schema file(" + o.schema_filename + ") cannot be read");
    // Must precede the blocks, which look for the marker and the version file under strDBVol. With
    // -C or -D alone the schema filename is empty here.
    GetDBDir(o.schema_filename, strDBVol);
    log_filename = strDBVol + "/" + "qdbadmin.log";
    Signal();

    UserTime timer;
    int result = 0;
    bool failed = false;
    // For blocks that let the run go on. Once failed is set it stays set, so a later success
    // cannot hide an earlier failure.
    auto note = [&](int rc) {
        result = rc;
        if (rc != 0) failed = true;
    };

    if (o.create_schema_given) {
        block_checks(o, kCreate);
        note(run_block(o, kCreate, timer, [&](std::string& desc) {
            return ProcessDatabaseSchemaFile(o.schema_filename, o.force_schema_given, desc);
        }));
    }
    if (o.load_schema_given) {
        block_checks(o, kLoad);
        // Checked for -l only and outside run_block: a mismatch leaves no log record, and its own
        // code becomes the exit status instead of -1.
        int rc = checkVersionFile(strDBVol);
        if (rc != 0) return rc;
        rc = run_block(o, kLoad, timer, [&](std::string& desc) {
            return ProcessLoaderSchema(o.schema_filename, o.force_schema_given, desc);
        });
        // Stops here so that an -i in the same run does not index tables whose load failed.
        if (rc != 0) return -1;
    }
    if (o.csv_load_schema_given) {
        block_checks(o, kCsvLoad);
        int rc = run_block(o, kCsvLoad, timer, [&](std::string& desc) {
            return CSVProcessLoaderSchema(o.schema_filename, o.force_schema_given, desc);
        });
        if (rc != 0) return -1;
    }
    // The budget of the index commands: the -m megabytes, else the probed
    // ones, in units of 1,000 bytes.
    auto budget = [&]() -> long {
        // Stored back into the options, so the value is fixed after the first call. A probed
        // 2048.7 is cut to 2048.
        if (o.mem_size == 0) o.mem_size = static_cast<int>(dMem);
        // A size of 500 gives 500000. Widening before the multiplication keeps a very large size
        // from overflowing int.
        return static_cast<long>(o.mem_size) * 1000;
    };
    if (o.index_schema_given || o.index_schema_external_given) {
        block_checks(o, kIndex);
        // Set inside the command and read by the keep callback afterwards, which is why both
        // capture it by reference.
        bool stop = false;
        int rc = run_block(
            o, kIndex, timer,
            [&](std::string& desc) {
                if (!o.index_schema_given) return 0;
                const int r = ProcessIndexSchema(o.schema_filename, budget(), desc, 0);
                // Only a negative result stops the run. A result of -3 returns -1 without a
                // record, while a result of 2 is logged, noted, and lets later commands run before
                // the final -1.
                stop = r < 0;
                return r;
            },
            [&] { return !stop; });
        // A failed index run ends the run, without its record.
        if (stop) return -1;
        note(rc);
    }
    if (o.csv_index_schema_given) {
        block_checks(o, kCsvIndex);
        // Unlike the -i block, a negative result here is logged and noted like any other failure.
        // The last argument, 1 here and 0 there, is what sets the two calls apart.
        note(run_block(o, kCsvIndex, timer,
                       [&](std::string& desc) { return ProcessIndexSchema(o.schema_filename, budget(), desc, 1); }));
    }
    if (o.rebuild_index_schema_given) {
        block_checks(o, kRebuild);
        note(run_block(o, kRebuild, timer, [&](std::string& desc) {
            return ProcessRebuildIndexSchema(o.schema_filename, budget(), desc);
        }));
    }
    if (o.xml_bulk_load_schema_given) {
        block_checks(o, kXmlLoad);
        const int rc = run_block(o, kXmlLoad, timer, [&](std::string& desc) {
            return ProcessXMLBulkLoaderSchema(o.schema_filename, o.force_schema_given, desc);
        });
        // Returning here keeps a following -x from indexing after a failed bulk load.
        if (rc != 0) return -1;
    }
    if (o.xml_bulk_index_schema_given) {
        block_checks(o, kXmlIndex);
        const int rc = run_block(o, kXmlIndex, timer, [&](std::string& desc) {
            return ProcessXMLBulkIndexSchema(o.schema_filename, budget(), desc);
        });
        if (rc != 0) return -1;
    }
    if (o.create_db_given) {
        need_volume_and_name(o);
        // Only the named volume's marker is cleared.
        FileUtil fu;
        // Built from the -v directory rather than strDBVol, which was derived from the schema file
        // and may be another volume.
        std::string marker = o.volume_dir + "/_db.ctrl_c";
        // A failed removal is only reported; the creation is still tried.
        if (fu.IsExist(marker) && unlink(marker.c_str()) != 0) std::cout << "file deletion error: " << -1 << std::endl;
        // Both values pass through schema_xml_attribute_value before they are set between double
        // quotes, where a raw quote or ampersand would break the XML.
        std::string text = std::string("<?xml version=\"1.0\" ?>\n") + "<DatabaseSchema>\n" + "\t<CreateDatabase " +
                           "database-name=\"" + schema_xml_attribute_value(o.database_name) + "\" volume-dir=\"" +
                           schema_xml_attribute_value(o.volume_dir) + "\"/>\n" + "</DatabaseSchema>\n";
        note(ProcessDatabaseSchemaBuffer(text));
    }
    if (o.drop_db_given) {
        need_volume_and_name(o);
        // Runs after -C, so a line with both creates first and then drops, even when the creation
        // failed.
        std::string text = std::string("<?xml version=\"1.0\"?>\n") + "<DatabaseSchema>\n" + "\t<DeleteDatabase " +
                           "database-name=\"" + schema_xml_attribute_value(o.database_name) + "\" volume-dir=\"" +
                           schema_xml_attribute_value(o.volume_dir) + "\"/>\n" + "</DatabaseSchema>\n";
        note(ProcessDatabaseSchemaBuffer(text));
    }
    (void)result;
    // The success line appears only if each noted result was 0. A shell sees the -1 as status 255.
    if (failed) return -1;
    std::cout << "Successful!!!" << std::endl << std::endl;
    return 0;
}
