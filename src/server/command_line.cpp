// The server's command line, its configuration reading and the
// configuration printout.
#include <getopt.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "server_state.h"
#include "share/diagnostics.h"
#include "share/version_file.h"

namespace {

const std::string kEq(53, '=');
const std::string kDash(53, '-');

// `long_lines` only changes the wording of the L and U lines: read_args passes true when the
// program got no arguments at all, false for -h and for an unknown option.
void usage(const char* program, bool long_lines) {
    say(std::string("Usage: ") + program + " [-DLlUVvh] <config filename>");
    say(" D : Daemon mode");
    say(" l : logging all messages");
    say(long_lines ? " L : logging retrieval messages only" : " L : logging retrieval message only");
    say(long_lines ? " U : logging user messages" : " U : logging user message");
    say(" V : Verbose mode ");
    say(" v : version");
    say(" h : this help");
}

}  // namespace

// Skips the write when standard output is discarded, but the caller has built the string by then.
// std::endl flushes a plain console; once console_buffer_install has replaced the stream buffer,
// the text waits there instead.
void say(const std::string& line) {
    if (DiagnosticsDiscarded(DiagStream::Out)) return;
    std::cout << line << std::endl;
}

// Takes the two parts unjoined, so that a caller such as Process never pays for a concatenation,
// least of all when the output is discarded.
void say(std::string_view head, std::string_view tail) {
    if (DiagnosticsDiscarded(DiagStream::Out)) return;
    std::cout << head << tail << std::endl;
}

// Ends the process on a bad command line and after -v or -h, so a return means that config_file is
// not empty. A name the caller already put there survives when the arguments give none.
void read_args(int argc, char** argv, std::string& config_file) {
    if (argc < 2) {
        say(std::string("QUARVEL Server quarveld version ") + QUARVEL_PROGRAM_VERSION);
        usage(argv[0], true);
        std::exit(QUARVELD_FAILED);
    }
    int c;
    // Options may follow the file name too (GNU getopt permutes).
    while ((c = getopt(argc, argv, "DLlUVvhf")) != -1) {
        switch (c) {
            case 'D': daemon_flag = 1; break;
            // -L and -l write the same flag, so the later one wins: `-lL` leaves 2, `-Ll` leaves
            // 1.
            case 'L':
                log_flag = 2;
                say("Logging retrieval message only");
                break;
            case 'l':
                log_flag = 1;
                say("Logging all messages");
                break;
            case 'U':
                u_log_flag = 1;
                say("Logging user message");
                break;
            case 'V':
                verbose_flag = 1;
                say("Verbose Mode");
                break;
            case 'f': force_flag = 1; break;
            case 'v': say(std::string("QUARVEL version ") + QUARVEL_PROGRAM_VERSION); std::exit(0);
            case 'h': usage(argv[0], false); std::exit(0);
            default: usage(argv[0], false); std::exit(QUARVELD_FAILED);
        }
    }
    // Permuting has moved the file names behind the options, so optind is the first of them. With
    // several the last wins: `a.conf -D b.conf` gives b.conf.
    for (int i = optind; i < argc; ++i) config_file = argv[i];
    if (config_file.empty()) {
        say("Config Filename does not exist!!");
        std::exit(QUARVELD_FAILED);
    }
}

int read_Configuration(const std::string&, const std::string& config_file) {
    // The global is assigned before parsing, so it is set even when an error is returned: callers
    // must test the result, not the pointer.
    config = new ServerConfig();
    const int rc = config->ParseServerConfig(config_file);
    // The two special codes are tested before the general one, or they would be reported as
    // parsing errors as well.
    if (rc == -1) {
        say("Config File[" + config_file + "] not found..");
        return rc;
    }
    if (rc == SERVER_CONFIG_STOPPED) return rc;  // the reader said why
    if (rc != 0) {
        say("Config File Parsing Error !! ");
        say("\tcheck grammers, encoding type, korean chars..");
        return rc;
    }
    int last = config->NormalizeDBPath();
    if (last != 0) say("Invalid Database Path");
    last = config->CreatePidPath("quarveld");
    if (last != 0) say("Create Pid Path Error !! ");
    last = config->CreateLogPath("quarveld");
    if (last != 0) say("Create Log Path Error !! ");
    return last;
}

// Dereferences `config`, so read_Configuration must have run first. It writes to std::cout
// directly, and only the last line flushes.
void print_configuration() {
    const ServerConfig& c = *config;
    std::cout << kEq << "\n------------- Quarveld " << QUARVEL_PROGRAM_VERSION << " ------------\n" << kEq << "\n";
    std::cout << "\n<Server> \n"
              << kDash << "\n"
              << "IP_ADDRRESS \t: " << c.m_server_ip << "\n"
              << "PORT \t\t: " << c.m_port_no << "\n"
              << "NO_OF_CHILD \t: " << c.m_no_of_child << "\n"
              << "QUARVEL_ROOT \t:" << c.m_root_dir << "\n";
    std::cout << "\n<Database> \n"
              << kDash << "\n"
              << "DIRECTORY \t: " << c.m_db_dir << "\n"
              << "NAME \t\t: " << c.m_db_name << "\n"
              << "DESCRIPTION \t: " << c.m_db_desc << "\n";
    std::cout << "\n<ResultSet> \n"
              << kDash << "\n"
              << "MAX_RESULT_SIZE : " << c.m_max_result_size << "\n"
              << "REUSE \t\t: " << (c.m_reuse_set ? "TRUE" : "FALSE") << "\n"
              << "SET_SIZE \t: " << c.m_set_limit << "\n";
    // This setting and those under <Retrieve> are printed only when their test finds them set, so
    // a missing line is normal.
    if (c.m_temp_tables > 0) std::cout << "TEMPORARY_TABLES : " << c.m_temp_tables << "\n";
    std::cout << "\n<AccessList> \n" << kDash << "\n";
    for (const AccessRight& a : c.m_access_list)
        std::cout << "IP \t\t: " << a.m_ip_pattern << ", admin : " << (a.m_is_admin ? 1 : 0) << "\n";
    std::cout << kDash << "\n";
    std::cout << "\n<Retrieve> \n" << kDash << "\n";
    if (c.m_memory_filtering) std::cout << "MEMORY_FILTERING_MODE \t: 1\n";
    if (c.m_max_sorting_size > 0) std::cout << "MAX_SORTING_SIZE \t: " << c.m_max_sorting_size << "\n";
    if (c.m_max_query_size > 0) std::cout << "MAX_QUERY_SIZE \t: " << c.m_max_query_size << "\n";
    if (c.m_max_doc_list_size != 0)
        std::cout << "MAX_DOCUMENT_LIST_SIZE \t: " << static_cast<unsigned>(c.m_max_doc_list_size) << "\n";
    if (c.m_max_asterisk_size > 0) std::cout << "MAX_ASTERISK_QUERY_SIZE \t: " << c.m_max_asterisk_size << "\n";
    // Zero counts as a set length here, unlike the sizes above; only a negative value hides the
    // line.
    if (c.m_max_asterisk_length >= 0) std::cout << "MAX_ASTERISK_QUERY_LENGTH \t: " << c.m_max_asterisk_length << "\n";
    if (!c.m_user_weighting_secs.empty()) {
        std::cout << "USER_WEIGTHING_SECTION \t: ";
        for (const std::string& s : c.m_user_weighting_secs) std::cout << s << " ";
        std::cout << "\n";
    }
    if (!c.m_length_norm.empty()) std::cout << "DOCUMENT_LENGTH_NORMALIZATION \t: " << c.m_length_norm << "\n";
    // A negative priority is not shown although pause_after_write uses it: -5 shortens the pause
    // from 100 ms to 50 ms.
    if (c.m_search_priority > 0) std::cout << "SEARCH_PRIORITY \t: " << c.m_search_priority << "\n";
    std::cout << kDash << std::endl;
}
