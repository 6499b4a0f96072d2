// server_log_analyse: prints every request of a server's request log
// decoded (text values plain instead of Base64) and, given a server
// configuration file, replays the logged requests to that server: the
// reads with -c, the writes too with -c and -u.
//
// A request record of the log is four lines: "[Child-Pid] : <pid>", the
// ctime of its arrival, the request message on one line, an empty line.
// Error and busy records have a third line that is no message. Any other
// line is echoed behind "// ".
//
// Which requests are reads is known by name (the requests the server
// answers without changing data); every other name, unknown ones included,
// is a write. The log is streamed line by line through one bounded buffer.
// The run reads the log only up to the size it had when it was opened: the
// server that writes the log logs every replay, and reading on would replay
// the replays without end.
//
// Exit status: 0 after a complete run in which no replay failed; 1 for a
// bad command line, a log that cannot be opened or a failed replay; the
// reader's code for a configuration file that cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "protocol/ClientLIB.h"
#include "protocol/Message.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/server_config.h"
#include "share/version_file.h"

namespace {

// A line holds at most this many characters; a longer one is skipped whole.
constexpr size_t kMaxLine = 5999999;

const std::string kRecordRule(77, '=');
const std::string kRule(51, '-');
const std::string kBanner(53, '=');

void printUsage() {
    std::cout << "\n"
              << "Usage : server_log_analyse [-eup] -l <Log filename> -c [config filename]\n"
              << "         -e : euckr output\n"
              << "         -u : including update (with config filename)\n"
              << "         -l : log filename\n"
              << "         -c : config filename (optional)\n"
              << std::flush;
}

// The requests that change nothing stored: replayed with -c alone.
bool isRead(const std::string& name) {
    static const std::set<std::string> reads = {
        // Those the server runs under its read lock.
        "RETRIEVE",
        "RETRIEVE_BULK_GROUPBY",
        "REVO_RETRIEVE",
        "REVO_GET_DOCUMENTS_FROM_RESULT",
        "MULTIPLE_RETRIEVE",
        "MULTIPLE_RETRIEVE_IN_RESULT",
        "RETRIEVE_IN_RESULT",
        "RETRIEVE_SIMILAR_DOCUMENTS",
        "GET_DOCUMENTS_FROM_RESULT",
        "GET_BULK_DOCUMENTS_FROM_RESULT",
        "GET_DOCUMENTS_WITH_IDS",
        "GET_DOCUMENTS_WITH_PRIMARY_KEY",
        "GET_DOCUMENT_ID_WITH_DOCUMENT",
        "SORT_BY_SECTION",
        "GET_CATEGORY",
        "BROWSE_ALL_DOCUMENTS",
        "GET_MAX_SECTION_VALUE_LIST",
        "GET_XML_NODES_FROM_RESULT",
        "GET_XML_NODES_WITH_IDS",
        "GET_XML_NODES_INFO",
        "GET_XML_TREE",
        "CALCULATE",
        "REPRODUCE_XML_NODE",
        // Those it runs without a lock that read only.
        "CHECK_STATUS",
        "GET_DB_INFO",
        "CHECK_DIRTY_SET",
        "GET_TOPIC_INFO",
        "GET_HUMAN_NET_INFO",
        "GET_SET_INFO",
        "GET_META_INFO_QUERY",
        "GET_REALTIME_KEYWORD",
        "GET_TOP_KEYWORD",
        "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY",
    };
    return reads.count(name) != 0;
}

// The log as it stood when it was opened: reads end at the size the file
// had then (a regular file), whatever is appended meanwhile.
class LogReader {
public:
    explicit LogReader(std::FILE* in) : in_(in) {
        struct stat st {};
        if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode)) {
            bounded_ = true;
            left_ = st.st_size;
        }
    }
    // The next byte, or EOF at the end of the file or of its first size.
    int get() {
        if (bounded_ && left_ <= 0) {
            ended_ = true;
            return EOF;
        }
        const int c = std::getc(in_);
        if (c == EOF) {
            ended_ = true;
        } else if (bounded_) {
            --left_;
        }
        return c;
    }
    // True once a read met the end (as feof after a read).
    bool ended() const { return ended_; }

private:
    std::FILE* in_;
    bool bounded_ = false;
    bool ended_ = false;
    off_t left_ = 0;
};

// Reads one line without its line feed. False when the log was already at
// its end (the line is then empty). A line longer than kMaxLine is read to
// its end and dropped: too_long is set and the line left empty.
bool readLine(LogReader& in, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    int c = in.get();
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = in.get()) {
        if (line.size() < kMaxLine)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    if (too_long) line.clear();
    return true;
}

void reportLongLine() {
    std::cout << "[ERROR ***] --> a line longer than " << kMaxLine << " characters, skipped" << std::endl;
}

struct Totals {
    int total = 0, success = 0, fail = 0, skip = 0;
};

class Analyser {
public:
    Analyser(int level, bool euckr, bool pause) : level_(level), euckr_(euckr), pause_(pause) {}

    void setServer(const std::string& host, int port) { client_.SetAddress(host, port); }

    // One pass over the log.
    void run(LogReader& in) {
        std::string line;
        bool too_long = false;
        while (!in.ended()) {
            readLine(in, line, too_long);
            if (too_long) {
                reportLongLine();
                continue;
            }
            if (line.find("[Child-Pid]") == std::string::npos) {
                std::cout << "// " << line << "\n";
                continue;
            }
            record(in, line);
        }
        std::cout << std::flush;
    }

    void printTotals() const {
        std::cout << kRecordRule << "\n"
                  << "TOTAL WORK : " << totals_.total << "\n"
                  << "SUCCESS WORK : " << totals_.success << "\n"
                  << "FAIL WORK : " << totals_.fail << "\n"
                  << "SKIP WORK : " << totals_.skip << std::endl;
    }

    const Totals& totals() const { return totals_; }

private:
    void record(LogReader& in, const std::string& pid_line) {
        ++totals_.total;
        std::cout << kRecordRule << "\n"
                  << "operation : [" << totals_.total << "]\n"
                  << pid_line << "\n";
        std::string line;
        bool too_long = false;
        readLine(in, line, too_long);
        std::cout << "[Time] : " << line << "\n" << kRule << "\n";
        readLine(in, line, too_long);
        if (too_long) {
            reportLongLine();
            return;
        }
        if (line.find("<Message>") == std::string::npos) {
            std::cout << "[ERROR ***] --> " << line << "\n";
            return;
        }
        decodeAndReplay(line);
        readLine(in, line, too_long);  // the empty line that ends the record
        std::cout << kRule << "\n";
    }

    void decodeAndReplay(const std::string& text) {
        Cparameter_t parsed, answer;
        std::string name;
        bool parsed_ok = false;
        {
            Message message;
            parsed_ok = message.ParseMessage(text.c_str(), "XML_BUFFER") == 0 && message.GetParameter(parsed) == 0;
            LogAnalyzer = true;
            message.AssembleMessage(parsed);
            LogAnalyzer = false;
            char* decoded = nullptr;
            message.GetOutdata(decoded);
            std::unique_ptr<char, decltype(&free)> hold(decoded, &free);
            const std::string shown = decoded != nullptr ? decoded : "";
            std::cout << "[Decoded] : " << (euckr_ ? UECONVCODE(shown) : shown) << "\n";
            name = message.body.process;
        }
        std::cout << kRule << "\n";

        if (level_ > 0 && !parsed_ok) {
            // What was logged cannot be sent as it was: an empty record
            // would be a different request.
            failed("Logged Message Parsing Error", -1004);
            return;
        }
        const int action = isRead(name) ? 1 : 2;
        if (level_ < action) {
            ++totals_.skip;
            if (level_ > 0) std::cout << "this operation was SKIPPED...\n";
            return;
        }
        Cparameter_t request = parsed;
        std::cout << std::flush;
        if (client_.Request(name, request, answer) == 0) {
            ++totals_.success;
            std::cout << "OK ! OK! OK! OK! OK! OK! OK! OK! OK! OK! OK! \n";
        } else {
            failed(answer.errmsg, answer.errcode);
        }
    }

    void failed(const std::string& errmsg, int errcode) {
        ++totals_.fail;
        std::cout << "this operation was FAILED...\n"
                  << "ERROR : " << errmsg << "(" << errcode << ")" << std::endl;
        if (!pause_) return;
        std::cout << "pause.... to skip PRESS RETURN KEY\n"
                  << "          to pass the remain, ENTER 'pass'\n"
                  << std::flush;
        std::string reply;
        if (!std::getline(std::cin, reply)) return;
        if (reply == "pass" || reply == "PASS") pause_ = false;
    }

    int level_;
    bool euckr_;
    bool pause_;
    ClientLIB client_;
    Totals totals_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 1;
    }
    bool euckr = false, update = false, pause = false;
    std::string log_path, config_path;
    bool with_config = false;
    int opt;
    while ((opt = getopt(argc, argv, "eupc:l:")) != -1) {
        switch (opt) {
            case 'e': euckr = true; break;
            case 'u': update = true; break;
            case 'p': pause = true; break;
            case 'l': log_path = optarg; break;
            case 'c':
                config_path = optarg;
                with_config = true;
                break;
            default: printUsage(); return 1;
        }
    }
    if (optind < argc) {
        std::cout << "Non-option argv : " << argv[optind] << "\n";
        printUsage();
        return 1;
    }
    if (log_path.empty()) {
        printUsage();
        return 1;
    }
    const int level = !with_config ? 0 : (update ? 2 : 1);

    std::cout << kBanner << "\n---------- LogAnalyzer " << QUARVEL_PROGRAM_VERSION << " ----------\n"
              << kBanner << std::endl;

    ServerConfig config;
    if (with_config) {
        const int rc = config.ParseServerConfig(config_path);
        if (rc != 0) {
            std::cout << "Config File Parsing Error !! " << std::endl;
            return rc;
        }
    }
    std::FILE* in = FileUtil::CheckInputFile(log_path, true) == 0 ? std::fopen(log_path.c_str(), "r") : nullptr;
    if (in == nullptr) {
        std::cout << "Log File Open Error !! (" << log_path << ")" << std::endl;
        return 1;
    }
    Analyser analyser(level, euckr, pause);
    if (with_config) analyser.setServer(config.m_server_ip, config.m_port_no);
    LogReader reader(in);
    analyser.run(reader);
    std::fclose(in);
    if (level > 0) analyser.printTotals();
    return analyser.totals().fail > 0 ? 1 : 0;
}
