// quarvel_import: applies XML document-group files to a running quarveld
// through the request protocol. A check pass reads every file and finds the
// target of every delete and update without changing anything; an execute
// pass sends the changes. It never opens a volume.
//
// Exit status: 0 for -v and for a run without any failure; 255 for the
// usage; 1 for every failure, also when -o let the run go on after it.
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "import_doc.h"
#include "protocol/ClientLIB.h"
#include "protocol/StdoutRedirect.h"
#include "share/console_text.h"
#include "share/file_util.h"

namespace {

const std::string kEquals(60, '=');
const std::string kDashes(60, '-');

void print_usage() {
    const std::string pad(10, ' ');
    std::cout << "Usage:: quarvel_import [-v] -ip<ip address> -port<port number> -f<filename> "
                 "[-execute|EXECUTE] [-p] [-o] [-l] [-t<table name>] [-a<action>]\n"
              << pad << "-v         : Print current version\n"
              << pad << "-ip=xxx    : Ip address\n"
              << pad << "-port=xxx  : Port number\n"
              << pad << "-f=xxx     : Filename to be processed\n"
              << pad << "-execute   : Run with check\n"
              << pad << "-EXECUTE   : Run without check\n"
              << pad << "-p         : Print more imformation \n"
              << pad << "-o         : Keep running even when it failed\n"
              << pad << "-l         : Save some imformation to a log file\n"
              << pad << "-t=xxx     : Table name for insert|delete|update\n"
              << pad << "             Use \"all\" to select all tables\n"
              << pad << "-nc        : DO NOT Convert special chars(&amp; &lt; &gt) : Default=change\n"
              << pad << "-s=xxx,yyy : sections for \"Converting special chars\"(all sections if not defined)\n"
              << pad << "-a=xxx     : [INSERT|insert*|DELETE|delete|UPDATE|update|SKIP|skip]\n"
              << "                       Lowercase : Use it when an action was not defined\n"
              << "                       Uppercase : Use it when an action was not defined or lowercased\n\n"
              << "\n"
              << "          * = Default if not provided explicity.\n"
              << std::flush;
}

// Strips leading blanks and tabs only, so "-f= a.xml" given as one argument still yields "a.xml".
// A string of nothing but blanks becomes empty, which run treats as no address at all for -ip=.
std::string ltrim(const std::string& s) {
    const size_t p = s.find_first_not_of(" \t");
    return p == std::string::npos ? "" : s.substr(p);
}

// Options that T_DOC does not carry. mode holds one of three words: "check" sends no change,
// "execute" checks and then executes, "EXECUTE" executes at once. log_name stays empty unless -l
// is given.
struct Settings {
    std::string mode = "check";
    std::vector<std::string> patterns;
    std::string log_name;
};

void parse_command_line(int argc, char** argv, T_DOC& doc, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* prefix) { return ltrim(a.substr(std::char_traits<char>::length(prefix))); };
        // rfind(prefix, 0) can match at position 0 alone, so it is a starts-with test. Flags are
        // compared whole, which keeps "-p" and "-port=80" apart whatever the order of the
        // branches.
        if (a.rfind("-ip=", 0) == 0) {
            doc.ip = value("-ip=");
        } else if (a.rfind("-port=", 0) == 0) {
            // atoi gives 0 for text that does not start with a number, and run refuses a port
            // below 1.
            doc.port = std::atoi(value("-port=").c_str());
        } else if (a == "-l") {
            doc.log_flag = 1;
            // Only the name is made here, from local time to the minute; run opens the file once
            // the server has answered and the patterns are expanded.
            const time_t now = time(nullptr);
            struct tm parts {};
            localtime_r(&now, &parts);
            char buf[64];
            strftime(buf, sizeof buf, "%Y-%m-%d.%H%M", &parts);
            settings.log_name = std::string("log-") + buf + ".txt";
        } else if (a == "-p") {
            doc.print_more_flag = 1;
        } else if (a == "-execute") {
            settings.mode = "execute";
        } else if (a == "-EXECUTE") {
            settings.mode = "EXECUTE";
        } else if (a == "-o") {
            doc.force_flag = 1;
        } else if (a.rfind("-f=", 0) == 0) {
            settings.patterns.push_back(value("-f="));
        } else if (a.rfind("-t=", 0) == 0) {
            doc.default_table = value("-t=");
            // change() accepts kAllTables without looking it up among the server's tables;
            // insert() looks up whatever name it gets, as it needs one table to append to.
            if (doc.default_table == "all") doc.default_table = kAllTables;
        } else if (a.rfind("-a=", 0) == 0) {
            doc.default_action = value("-a=");
        } else if (a == "-nc") {
            doc.convert_flag = 0;
        } else if (a.rfind("-s=", 0) == 0) {
            // Compared with the documents' names, which are UTF-8.
            const std::string list = FromConsole(value("-s="));
            // A later -s= replaces the list of an earlier one. For "a,b" the loop inserts
            // substr(0, 1) = "a", moves from to 2, finds no more commas, inserts the rest, "b",
            // and leaves.
            doc.sections.clear();
            for (size_t from = 0;;) {
                const size_t comma = list.find(',', from);
                doc.sections.insert(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        }
    }
}

// One start-up request; its failure ends the run with the two lines.
void ask_server(const T_DOC& doc, const std::string& name, Cparameter_t& answer) {
    ClientLIB client(doc.ip, doc.port, false);
    Cparameter_t in;
    RedirectStdoutInit();
    const int rc = client.Request(name, in, answer);
    // Must come before the error is printed, or the two lines would be silenced together with the
    // client library's own output.
    RedirectStdoutClose();
    if (rc == 0) return;
    std::cout << "ERROR : " << answer.errmsg << "(" << answer.errcode << ")\n"
              << "        first, check IP address and port [" << doc.ip << "," << doc.port << "]" << std::endl;
    StopRun();
}

// An exact comparison: "Insert" is refused, because the case of the word carries meaning (see the
// usage text).
bool valid_action(const std::string& a) {
    for (const char* v : {"INSERT", "insert", "DELETE", "delete", "UPDATE", "update", "SKIP", "skip"})
        if (a == v) return true;
    return false;
}

// Sums over the files of one pass. T_DOC counts for one file at a time, so a file has to be added
// after its processing and before the next start_file zeroes the counters. service is in
// thousandths of a second, as run_summary divides it by 1000 to print seconds.
struct Totals {
    int docs = 0;
    int insert_success = 0, insert_fail = 0, delete_success = 0, delete_fail = 0;
    int update_success = 0, update_fail = 0, skips = 0;
    long service = 0;

    void add(const T_DOC& d) {
        docs += d.doc_no;
        insert_success += d.insert_success;
        insert_fail += d.insert_fail;
        delete_success += d.delete_success;
        delete_fail += d.delete_fail;
        update_success += d.update_success;
        update_fail += d.update_fail;
        skips += d.skip_count;
        service += d.service_time;
    }
    std::string counters() const {
        return CounterLines(insert_success, insert_fail, delete_success, delete_fail, update_success, update_fail,
                            skips);
    }
};

// Clears what belongs to one file. failed and file_no are left alone: failed has to outlive the
// file, and the check pass too, for run to turn it into the exit status.
void start_file(T_DOC& doc, const std::string& file) {
    doc.action_flag = 0;
    doc.encoding = 0;
    doc.table_name.clear();
    doc.reset_counters();
    doc.service_time = 0;
    doc.doc_no = 0;
    doc.file_name = file;
}

// One pass over the files: the check pass (execute false) or the execute
// pass.
void pass(T_DOC& doc, const Cparameter_t& db_info, const std::vector<std::string>& files, bool execute,
          Totals& totals) {
    // At 0 an insert stops once its table is found, and a delete or update once its document is
    // found, so no change request goes out.
    doc.execute_flag = execute ? 1 : 0;
    for (size_t j = 0; j < files.size(); ++j) {
        start_file(doc, files[j]);
        if (execute) {
            doc.start_time = doc.end_time = time(nullptr);
            doc.file_no += 1;
        }
        std::cout << kDashes << (execute ? "\n execute (" : "\n check (") << j + 1 << "/" << files.size() << ") : ["
                  << files[j] << "]\n"
                  << kDashes << "\n";
        if (ProcessingOneFile(doc, db_info) != 0) {
            std::cout << (execute ? "ERROR in ProcessingOneFile(" : "ERROR : ProcessingOneFile(") << files[j] << ")"
                      << std::endl;
            // Without -o the throw skips totals.add and the summary; with -o the file's counts are
            // still added and the next file follows.
            if (!doc.force_flag) StopRun();
        }
        std::cout << kDashes << "\n";
        totals.add(doc);
    }
}

void run_summary(T_DOC& doc, const Totals& t, size_t files, time_t start, const std::string& log_name) {
    const time_t end = time(nullptr);
    const long elapsed = static_cast<long>(end - start);
    // Converted to float so that the averages keep their fraction: a service total of 1500 over 3
    // documents prints 1.5 seconds and an average of 0.5.
    const float docs = static_cast<float>(t.docs);
    const float service = static_cast<float>(t.service) / 1000;
    const std::string time_line = "TOTAL EXECUTION TIME : " + std::to_string(elapsed) + " seconds [avg. ";
    std::cout << "\n"
              << kEquals << "\n"
              << time_line << static_cast<float>(elapsed) / docs << "]\n"
              << "QUARVEL SERVICE TIME : " << service << " seconds [avg. " << service / docs << "]\n"
              << "TOTAL " << files << " FILE(s) PROCESSED\n"
              << kEquals << "\n"
              << "TOTAL " << t.docs << " DOCUMENT(s) PROCESSED\n"
              << t.counters() << kEquals << "\n"
              << "FOR APPLICATION\n"
              << "TOTAL : " << t.docs << "\n";
    // An action that was never tried gets no line. Tries are successes plus failures, so 3 and 1
    // print TRY[4] SUCCESS[3] FAIL[1].
    auto tried = [](const std::string& name, int success, int fail) {
        if (success + fail > 0)
            std::cout << name << " : TRY[" << success + fail << "] SUCCESS[" << success << "] FAIL[" << fail << "]\n";
    };
    tried("INSERT", t.insert_success, t.insert_fail);
    tried("DELETE", t.delete_success, t.delete_fail);
    tried("\t UPDATE", t.update_success, t.update_fail);
    std::cout << std::flush;
    // With log_flag set the stream is already open, since run gives up when it cannot open it.
    // Korean lines go through Log here and not Con, because the file's encoding need not be the
    // console's.
    if (!doc.log_flag) return;
    std::ostream& log = doc.log_stream;
    log << kEquals << "\n"
        << Log("전체 시작 시간 : " + KoreanTime(start)) << "\n"
        << Log("전체 종료 시간 : " + KoreanTime(end)) << "\n"
        << kEquals << "\n"
        << "TOTAL PROCESSED FILE(S) : " << files << "\n"
        << "TOTAL PROCESSED DOCUMENT(S) : " << t.docs << "\n"
        << time_line << static_cast<float>(elapsed) / docs << "]\n"
        << "QUARVEL SERVICE TIME : " << service << " seconds [avg. " << service / docs << "]\n"
        << t.counters() << kEquals << "\n";
    doc.log_stream.close();
    std::cout << "\nlog file --> [" << log_name << "]" << std::endl;
}

int run(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]).rfind("-v", 0) == 0) {
        std::cout << "quarvel_import ver 1.0.0 for QUARVEL ver 2.0.1\n";
        return 0;
    }
    // An address, a port and a file pattern are all required, so fewer than three arguments cannot
    // make a run.
    if (argc - 1 < 3) {
        print_usage();
        return 255;
    }
    T_DOC doc;
    Settings settings;
    parse_command_line(argc, argv, doc, settings);
    if (doc.ip.empty()) {
        std::cout << Con("ERROR : IP 주소가 정의되지 않았습니다") << std::endl;
        return 1;
    }
    if (doc.port < 1) {
        std::cout << Con("ERROR : PORT가 정의되지 않았습니다") << std::endl;
        return 1;
    }
    if (settings.patterns.empty()) {
        std::cout << Con("ERROR : 화일이름을 지정하지 않았습니다") << std::endl;
        return 1;
    }
    Cparameter_t status;
    // Comes after the checks that need no server, so an incomplete command line costs no request.
    // A wrong address is reported before a wrong default action.
    ask_server(doc, "CHECK_STATUS", status);
    if (!doc.default_action.empty() && !valid_action(doc.default_action)) {
        std::cout << Con("디폴트 액션(") << doc.default_action << Con(")값이 잘못되었습니다\n");
        print_usage();
        return 1;
    }
    Cparameter_t db_info;
    // Fetched once and used by both passes: table ids, primary key names and section checks are
    // all answered from this copy, not asked for again per document.
    ask_server(doc, "GET_DB_INFO", db_info);

    std::vector<std::string> files;
    FileUtil fu;
    // Matches are appended in command-line order without removing duplicates, so a file that two
    // patterns match is processed twice. All patterns are expanded before the first document is
    // read.
    for (const std::string& pattern : settings.patterns) {
        std::vector<std::string> found;
        if (fu.ExpandPathFile(pattern, found) == 1 && found.empty()) {
            std::cout << Con("ERROR : 매치 되는 화일이 없습니다 (") << pattern << ")" << std::endl;
            return 1;
        }
        files.insert(files.end(), found.begin(), found.end());
    }
    if (doc.log_flag) {
        doc.log_stream.open(settings.log_name, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!doc.log_stream.is_open()) {
            std::cout << "ERROR : log file(" << settings.log_name << ") open failed....\n" << std::flush;
            return 1;
        }
    }

    if (settings.mode != "EXECUTE") {
        Totals checked;
        pass(doc, db_info, files, false, checked);
        std::cout << "\ntotal " << files.size() << " file(s) [" << checked.docs << " document(s)] checked\n"
                  << std::flush;
        if (settings.mode == "check") return doc.failed ? 1 : 0;
        // insert() and change() count a document as failed in advance and take that back when it
        // passes, so a sum above zero means that some document failed the check. With -o the check
        // pass went on past it, but the execute pass is still withheld.
        if (checked.insert_fail + checked.delete_fail + checked.update_fail > 0) {
            std::cout << "ERROR : next jobs were stopped because of some errors\n" << std::flush;
            return 1;
        }
    }
    Totals totals;
    // Taken after the check pass, so the reported execution time covers the execute pass alone.
    const time_t start = time(nullptr);
    pass(doc, db_info, files, true, totals);
    run_summary(doc, totals, files.size(), start, settings.log_name);
    return doc.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // StopRun throws instead of calling exit, so the stack unwinds to here and locals such as
    // run's T_DOC are destroyed before the status is returned.
    try {
        return run(argc, argv);
    } catch (const ImportStop& stop) {
        std::cout << std::flush;
        return stop.status;
    }
}
