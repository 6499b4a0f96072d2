// quarvel_dump_table_to_file: every document of one table, or documents
// a to b in primary-key order, written in a load format (tagged text, CSV
// or a document group) to a file, a numbered series of files or standard
// output; or, with -i, the listing of the volume's databases.
//
// Output files: prefix + "." + suffix, or with -c N prefix + "_%09d." +
// suffix holding N documents each (a file is begun only when a document
// follows). An existing file is overwritten only when the operator answers
// (end of input answers "n").
//
// SIGINT, SIGTERM and SIGPIPE only raise a flag (share/tool_stop.h): the
// dump stops after the document in hand, closes what it opened and exits
// with 255.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "document_layout.h"
#include "dump_texts.h"
#include "qsm/qsm.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "share/tool_stop.h"
#include "table_scan.h"
#include "volume_listing.h"

namespace {

// The values index kFormats in print_t_dump(), so a new or reordered format has to be changed in
// both places.
enum { DUMP_PLAIN = 0, DUMP_XML = 1, DUMP_CSV = 2 };

// The options as given, then completed by main() before check_t_dump() sees them. In split_count,
// start_point and end_point, -1 means not given; range_flag is set by main() alone, once both ends
// of a range have passed the check.
struct T_DUMP {
    std::string db_dir, db_name, table_name, delimeter = "@DOCUMENT", encoding_type = "euckr", prefix, suffix = "txt";
    int lowercase = 0, split_count = -1, start_point = -1, end_point = -1, range_flag = 0, stdout_flag = 0,
        skip_flag = 0, info_flag = 0, format_flag = DUMP_PLAIN, include_header = 0, reuse_sys_sec_flag = 0;
};

// Kept apart from the other codes of table() because main() exits with 255 for it and with 1 for
// every other nonzero code.
constexpr int kInterrupted = -10000;  // table(): stopped by SIGINT

void usage() {
    std::cout << "quarvel_dump_table_to_file" << kDumpVersionLine << "\n\n"
              << "Program to dump table to external file.\n"
              << "Usage: quarvel_dump_table_to_file [COMMANDS]...\n\n"
              << "  -?,   Show this help-message\n"
              << "  -v,   Directory of quarvel db (=volume dir)\n"
              << "  -d,   Database Name \n"
              << "  -t,   Table Name \n"
              << "  -f*,  file format(plain+,xml,csv)\n"
              << "  -m*,  Document Delimiter (default='@DOCUMENT')\n"
              << "  -e*,  encoding type (euckr+ | utf8) \n"
              << "  -p*,  prefix for output file(table_name+) \n"
              << "  -s*,  suffix(extension) for output file (txt+) \n"
              << "  -l*,  lowercased section name (default=uppercase)\n"
              << "  -c*,  count for split (default=no split)\n"
              << "  -a*,  range (start value)(default=no range)\n"
              << "  -b*,  range (end value) (default=no range)\n"
              << "  -n*,  standard output\n"
              << "  -i*,  show database information\n"
              << "  -k*,  sKip null-valued section (default=no)\n"
              << "  -r*,  reuse system sections (default=no)\n\n"
              << "        * = it is optional.\n"
              << "        + = Default if not provided explicity.\n"
              << "        if a,b items are selected, the value of c item is ignored.\n";
}

void print_t_dump(const T_DUMP& t) {
    static const char* const kFormats[] = {"DUMP_PLAIN", "DUMP_XML", "DUMP_CSV"};
    std::cout << "t_dump.db_dir        = [" << t.db_dir << "]\n"
              << "t_dump.db_name       = [" << t.db_name << "]\n"
              << "t_dump.table_name    = [" << t.table_name << "]\n"
              << "t_dump.delimeter     = [" << t.delimeter << "]\n"
              << "t_dump.encoding_type = [" << t.encoding_type << "]\n"
              << "t_dump.prefix        = [" << t.prefix << "]\n"
              << "t_dump.suffix        = [" << t.suffix << "]\n"
              << "t_dump.lowercase     = [" << t.lowercase << "]\n"
              << "t_dump.split_count   = [" << t.split_count << "]\n"
              << "t_dump.start_point   = [" << t.start_point << "]\n"
              << "t_dump.end_point     = [" << t.end_point << "]\n"
              << "t_dump.range_flag    = [" << t.range_flag << "]\n"
              << "t_dump.skip_flag     = [" << t.skip_flag << "]\n"
              << "t_dump.format_flag   = [" << kFormats[t.format_flag] << "]\n"
              << "t_dump.include_header  = [" << t.include_header << "]\n"
              << "t_dump.reuse_sys_sec_flag    = [" << t.reuse_sys_sec_flag << "]\n";
}

// Expects the defaults to be filled in already: the encoding normalised, and prefix and suffix
// either completed or, for standard output, not needed. Returns 0 or -1 and prints nothing itself.
int check_t_dump(const T_DUMP& t) {
    if (t.db_dir.empty() || t.db_name.empty() || t.table_name.empty() || t.delimeter.empty()) return -1;
    if (t.encoding_type != "euckr" && t.encoding_type != "utf8") return -1;
    // A range needs both ends, counted from 1, with the end not before the start. Two ends of -1
    // pass as "no range" and 3 to 3 passes as one document; a start of 0 is refused with any end,
    // since an end above 0 fails the second test and an end of -1 fails the third.
    if ((t.start_point > 0 && t.end_point < 0) || (t.start_point <= 0 && t.end_point > 0) ||
        t.end_point < t.start_point)
        return -1;
    // Standard output uses no file name, so the empty prefix main() leaves for it is no error.
    if (t.stdout_flag) return 0;
    return t.prefix.empty() || t.suffix.empty() ? -1 : 0;
}

// The dump's output: the current file, or standard output.
class Out {
public:
    explicit Out(bool to_stdout) : stdout_(to_stdout) {}
    std::ostream& s() { return stdout_ ? std::cout : file_; }
    // 0, or -1 after "file[" name "] open failed....".
    int open(const std::string& name) {
        // One stream serves every file of a series. Opening fails while the previous file is still
        // open, so close() has to come before the next open().
        file_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
        if (file_.is_open()) return 0;
        std::cout << "file[" << name << "] open failed....\n" << std::flush;
        return -1;
    }
    // 0, or -1 after "file[" name "] write failed....".
    int close(const std::string& name) {
        // The flush brings out what is still buffered, so that a failed write to standard output
        // counts as a failure of the dump too.
        if (stdout_) return std::cout.flush() ? 0 : -1;
        file_.close();
        // Closing writes the last buffered bytes, and the stream keeps the error of any earlier
        // write, so this one test covers all writes to the file, a full disk included.
        if (!file_.fail()) return 0;
        std::cout << "file[" << name << "] write failed....\n" << std::flush;
        return -1;
    }

private:
    bool stdout_;
    std::ofstream file_;
};

// Asks before an existing file is overwritten: 'y' (or any other answer)
// overwrites, 'n' declines, 'a' (split series) overwrites all later ones.
// End of input declines. The stop signals stay blocked but while the wait
// for the answer, so a stop is never lost between the check and the wait.
char ask_overwrite(const std::string& name, bool series) {
    std::cout << "WARNING !! File[" << name << "] already exists.\n"
              << (series ? "Do you overwrite it ? (y/n/a)" : "Do you overwrite it ? (y/n)") << std::flush;
    sigset_t block, old;
    sigemptyset(&block);
    tool_stop::AddTo(block);
    // From here a stop signal stays pending instead of being handled. Without this, one arriving
    // after the Requested() test but before the wait would set the flag unseen, and the prompt
    // would go on waiting for an answer.
    sigprocmask(SIG_BLOCK, &block, &old);
    char c = 'n';
    if (!tool_stop::Requested()) {
        struct pollfd in = {0, POLLIN, 0};
        // ppoll() puts the old mask back for the wait only, in one step with starting it. A signal
        // makes it return -1, so the read is skipped and cannot block; c then still holds 'n'. A
        // read that yields no byte, as at end of input, also gives 'n'.
        if (ppoll(&in, 1, nullptr, &old) > 0 && ::read(0, &c, 1) != 1) c = 'n';
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return c;
}

// With a split, prefix "out/T", suffix "txt" and number 1 give "out/T_000000001.txt"; without one
// the number is ignored and the name is "out/T.txt".
std::string file_name(const T_DUMP& t, int number) {
    if (t.split_count <= 0) return t.prefix + "." + t.suffix;
    char n[16];
    std::snprintf(n, sizeof n, "_%09d", number);
    return t.prefix + n + "." + t.suffix;
}

// Called once for each output file, so every file of a series starts with its own header. Plain
// text has none, and CSV has one only for the format "csvh".
void write_header(std::ostream& out, const T_DUMP& t, const Q_TABLE_SCHEMA& schema) {
    if (t.format_flag == DUMP_XML)
        out << "<?xml version=\"1.0\" encoding=\"" << t.encoding_type << "\"?>\n\n<DOCGRP>\n\n";
    if (t.format_flag != DUMP_CSV || !t.include_header) return;
    std::string line;
    // Without -r the first two sections of the schema are left out of the header line; the same
    // flag sets layout.sys_dates for the records.
    for (std::size_t i = t.reuse_sys_sec_flag ? 0 : 2; i < schema.BS.size(); ++i)
        line += (line.empty() ? "" : ",") + std::string(schema.BS[i].secName);
    out << line << '\n';
}

void write_document(std::ostream& out, const T_DUMP& t, const std::vector<section_t>& doc,
                    const LayoutOptions& layout) {
    if (t.format_flag == DUMP_XML)
        write_xml(out, t.table_name, doc, layout, "\n");
    else if (t.format_flag == DUMP_CSV)
        write_csv(out, doc, layout);
    else
        write_tagged(out, t.delimeter, doc, layout);
}

// The interrupt's report; the scan closed here, in the main flow.
int interrupted(TableScan& scan) {
    std::cout << "[Control + C] key was dected....\n"
              << "Closing current environments\n"
              << std::flush;
    // The result of closing only chooses the text: the caller gets kInterrupted either way, so the
    // exit status is 255 even when closing fails.
    if (scan.close() == 0) {
        std::cout << "Closing OK\n\n" << std::flush;
    } else {
        std::cout << "\n\nWARNING !!!!!\n"
                  << "[Control + C] key was dected....\n"
                  << "related table(s) might be NOT CLOSED...\n"
                  << "You MUST DO 'db_env_init' command before you use database. \n\n"
                  << std::flush;
    }
    return kInterrupted;
}

// Walks the table entry by entry and writes each wanted document to the current output. Returns 0
// when done or when the operator declines a file, kInterrupted after a stop, and otherwise the
// code of the failure.
int table(rm_m& rm, const T_DUMP& t) {
    TableScan scan(rm, t.db_dir);
    int rc = scan.open(t.db_name, t.table_name);
    if (rc != 0) return rc;
    LayoutOptions layout;
    layout.euckr = t.encoding_type == "euckr";
    // Here -r keeps the system sections, while in quarvel_dump_table_csv -r removes them.
    layout.sys_dates = t.reuse_sys_sec_flag != 0;
    layout.skip_empty = t.skip_flag != 0;
    // Lowercase names are for tagged text only; -l has no effect on XML and CSV.
    layout.lowercase = t.lowercase != 0 && t.format_flag == DUMP_PLAIN;

    const bool to_file = !t.stdout_flag;
    Out out(!to_file);
    int number = 1;
    bool overwrite_all = false;
    std::string name;
    // Names, asks for and opens the file of `number`: 0, 1 when declined,
    // or -1 when it cannot be opened.
    auto begin_file = [&]() {
        name = file_name(t, number);
        FileUtil fu;
        if (!overwrite_all && fu.IsExist(name)) {
            const char answer = ask_overwrite(name, t.split_count > 0);
            // Tested before the answer, because an interrupted wait leaves 'n' and would otherwise
            // pass for a refusal. The result 2 sends table() to interrupted().
            if (tool_stop::Requested()) return 2;
            if (answer == 'n') return 1;
            // Outside a series 'a' is like any other answer but 'n': it overwrites this one file.
            if (answer == 'a' && t.split_count > 0) overwrite_all = true;
        }
        return out.open(name);
    };
    if (to_file) {
        // The first file is opened before any entry is read, so an empty table still leaves a
        // file, with its header if the format has one.
        rc = begin_file();
        if (rc == 2) return interrupted(scan);
        if (rc == 1) return scan.close();
        if (rc != 0) return rc;
        std::cout << "\ndumping table[" << t.table_name << "] to file[" << name << "]" << std::flush;
    }
    write_header(out.s(), t, scan.schema);

    // Counts the entries passed, those skipped before the range included, so counter + 1 is the
    // position of the entry in hand.
    long counter = 0;
    std::vector<section_t> doc;
    q_rec_t did = 0;
    // The stop is tested first, so no further entry is fetched once it is raised. At the end of
    // the table rc is DB_NOTFOUND.
    while (!tool_stop::Requested() && (rc = scan.next_entry(did)) == 0) {
        // With -a 3 -b 5, positions 1 and 2 are passed over without reading their documents, 3 to
        // 5 are written, and position 6 ends the loop with rc still 0.
        if (t.range_flag) {
            if (counter + 1 < t.start_point) {
                ++counter;
                continue;
            }
            if (counter + 1 > t.end_point) break;
        }
        if ((rc = scan.read(did, doc)) != 0) return rc;
        if (to_file && counter > 0 && counter % 10 == 0)
            std::cout << "\rdumping table[" << t.table_name << ":" << counter << "] to file[" << name << "]"
                      << std::flush;
        // Reached only with a further document already read, so no file of a series after the
        // first is begun without one. With -c 100, 250 documents give three files, and exactly 200
        // give two, since counter reaches 200 only as the loop ends.
        if (to_file && t.split_count > 0 && counter > 0 && counter % t.split_count == 0) {
            std::cout << "\rtable[" << t.table_name << ":" << counter << "] was dumped to file[" << name << "]"
                      << std::flush;
            if (t.format_flag == DUMP_XML) out.s() << "</DOCGRP>";
            if (out.close(name) != 0) return -1;
            ++number;
            rc = begin_file();
            if (rc == 2) return interrupted(scan);
            // Declining a later file ends the whole dump without an error; the files already
            // written stay.
            if (rc == 1) return scan.close();
            if (rc != 0) return rc;
            write_header(out.s(), t, scan.schema);
            std::cout << "\ndumping table[" << t.table_name << "] to file[" << name << "]" << std::flush;
        }
        write_document(out.s(), t, doc, layout);
        ++counter;
    }
    // A stop counts even when it came with the last document. The output is closed before the
    // report, and an XML file ended this way gets no closing </DOCGRP>.
    if (tool_stop::Requested()) {
        out.close(name);
        return interrupted(scan);
    }
    // Both normal ends pass: 0 after the break at the end of a range, DB_NOTFOUND after the last
    // entry.
    if (rc != 0 && rc != DB_NOTFOUND) return rc;
    if (t.format_flag == DUMP_XML) out.s() << "</DOCGRP>\n";
    rc = scan.close();
    if (to_file)
        std::cout << "\rtable[" << t.table_name << ":" << counter << "] was dumped to file[" << name << "]\n\n"
                  << std::flush;
    const int crc = out.close(name);
    // Both the scan and the output have been closed by now; the scan's error is the one returned
    // when both fail.
    return rc != 0 ? rc : crc;
}

// Step 3 of the start-up: the prefix's directory made when missing (one
// level), and a prefix that names a directory completed by the table name.
void prepare_prefix(T_DUMP& t) {
    std::string dir, base;
    FileUtil fu;
    fu.SplitPathAndPattern(t.prefix, dir, base);
    // The result of mkdir() is not looked at: if the directory is still missing, opening the
    // output file fails and reports it.
    if (!dir.empty() && dir != "./" && !fu.IsExist(dir)) {
        std::cout << "\nMAKING DIRECTORY [" << dir << "]\n";
        ::mkdir(dir.c_str(), 0755);
    }
    // back() needs a prefix that is not empty, which main() checks before the call.
    if (t.prefix.back() == '/') t.prefix += t.table_name;
}

}  // namespace

int main(int argc, char** argv) {
    qsm_opens_only_to_read(true);
    if (!start_option_program(argc, usage)) return 1;
    T_DUMP t;
    int c;
    while ((c = getopt(argc, argv, "a:b:c:d:e:m:t:v:p:s:f:lnikr")) != -1) {
        switch (c) {
            case 'v': t.db_dir = optarg; break;
            case 'd': t.db_name = optarg; break;
            case 't': t.table_name = optarg; break;
            case 'm': t.delimeter = optarg; break;
            case 'e': t.encoding_type = optarg; break;
            case 'p': t.prefix = optarg; break;
            case 's': t.suffix = optarg; break;
            case 'l': t.lowercase = 1; break;
            case 'n': t.stdout_flag = 1; break;
            case 'i': t.info_flag = 1; break;
            case 'k': t.skip_flag = 1; break;
            case 'r': t.reuse_sys_sec_flag = 1; break;
            case 'c': {
                const long n = leading_number(optarg);
                t.split_count = n < 1 ? -1 : static_cast<int>(n);
                break;
            }
            case 'a': {
                const long n = leading_number(optarg);
                // Unlike -b, a 0 is kept here rather than turned into "not given", so
                // check_t_dump() refuses it.
                t.start_point = n < 0 ? -1 : static_cast<int>(n);
                break;
            }
            case 'b': {
                const long n = leading_number(optarg);
                t.end_point = n < 1 ? -1 : static_cast<int>(n);
                break;
            }
            case 'f': {
                const std::string f = optarg;
                // Any unknown format name falls back to plain text. "csvh" is CSV with a header
                // line of section names.
                t.format_flag = f == "xml" ? DUMP_XML : f == "csv" || f == "csvh" ? DUMP_CSV : DUMP_PLAIN;
                t.include_header = f == "csvh" ? 1 : 0;
                break;
            }
            default: return refused_option(usage);
        }
    }
    // Comes before the checks, so a listing needs no database or table name, and the dump options
    // given with it are ignored.
    if (t.info_flag) return listing_mode(t.db_dir, usage);
    if (t.stdout_flag) {
        t.prefix.clear();
        t.suffix.clear();
        t.split_count = -1;
    }
    if (!t.stdout_flag && !t.prefix.empty()) prepare_prefix(t);
    if (!t.stdout_flag && t.prefix.empty()) {
        // The table name becomes a file name: only a name that is one.
        if (qsm_m::name_is_file_safe(t.table_name)) t.prefix = t.table_name;
    }
    // For CSV and XML the suffix follows the format, whatever -s says; only plain text uses the
    // one given.
    if (t.format_flag == DUMP_CSV) t.suffix = "csv";
    if (t.format_flag == DUMP_XML) t.suffix = "xml";
    // The result is not needed: check_t_dump() accepts only "euckr" and "utf8", so it has to run
    // after this.
    normalise_encoding(t.encoding_type);
    if (check_t_dump(t) != 0) return refuse_parameters([&] { print_t_dump(t); }, usage);
    if (t.start_point > 0 && t.end_point > 0) {
        if (t.split_count > 0) {
            std::cout << "\nWARNING !!!! -c option was ignored...\n\n";
            // A range goes into one file: -1 gives it the name without a number and keeps table()
            // from starting a second one.
            t.split_count = -1;
        }
        t.range_flag = 1;
    }
    rm_m rm;
    // A prompt's wait ends at once on a stop.
    tool_stop::Install(false, 255);
    const int rc = table(rm, t);
    if (rc == kInterrupted) return 255;
    if (rc != 0) {
        std::cout << "QUARVEL Table Dump error...\n\n" << std::flush;
        return 1;
    }
    return 0;
}
