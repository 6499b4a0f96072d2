// qmon: watches a group of servers. Every interval it asks each server of
// the group list for its status (CHECK_STATUS), redraws a status screen
// with one row per server (and, for a distributed server, one per server
// of its "DQSI.xml"), and appends to the monitor log a line for every
// change: a server that stops answering ("Fail") and one that answers
// again ("Restart" with the seconds it was down).
//
// Group list: one server configuration file a line; reading stops at the
// first blank line, at the end, or at a line longer than 248 characters.
// The screen is cleared with ESC [H ESC [2J, and only on a terminal.
//
// Exit status: 1 for the usage text and any start-up error, 0 after SIGINT.
// Single-threaded; the SIGINT handler only writes its line and clears the
// running flag.
#include <sys/time.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "protocol/ClientLIB.h"
#include "protocol/StdoutRedirect.h"
#include "share/console_text.h"
#include "share/file_util.h"
#include "share/server_config.h"
#include "share/string_util.h"
#include "share/user_time.h"
#include "share/version_file.h"
#include "tools/dqsi.h"

namespace {

struct DBGrp {
    ClientLIB client;
    Cparameter_t in_param;
    Cparameter_t out_param;
    std::string config_file;
    std::shared_ptr<ServerConfig> srv_config;
    bool alive = true;
    struct timeval down_time[2] = {};
    std::string status;
    DQSI_t dqsi;
};

std::vector<DBGrp> DBGrpList;
int w_time = 3;
time_t start_time = 0;
time_t now_time = 0;
std::FILE* logfp = nullptr;
volatile sig_atomic_t go = 1;

void sig_terminate(int) {
    static const char line[] = "Wait...terminating..\n";
    ssize_t ignored = write(STDOUT_FILENO, line, sizeof line - 1);
    (void)ignored;
    go = 0;
}

void signal_ready() {
    struct sigaction act {};
    act.sa_handler = sig_terminate;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;  // no SA_RESTART: a pause under way ends at once
    sigaction(SIGINT, &act, nullptr);
}

[[noreturn]] void err_sys() {
    std::cout << "Error..." << std::endl;
    std::exit(1);
}

std::string ctimeText(time_t t) {
    char buf[64];
    return ctime_r(&t, buf) != nullptr ? buf : "\n";
}

void logLine(const std::string& text) {
    std::fputs(text.c_str(), logfp);
    std::fflush(logfp);
}

void readConfig(int argc, char** argv) {
    if (argc < 4) {
        std::cout << "Usage : " << argv[0] << " <GrpList_File> <Interval> <Logfile>\n"
                  << "       -GrpList_File: Text file with a line-by-line list of server config files\n"
                  << "       -Invertal: Monintoring interval in SECONDS (3 ~ 3600)\n"
                  << "       -LogFile: Log file to store monitoring results" << std::endl;
        std::exit(1);
    }
    w_time = std::atoi(argv[2]);
    if (w_time <= 2) w_time = 3;
    if (w_time > 3600) w_time = 3600;

    std::ifstream list;
    if (FileUtil::CheckInputFile(argv[1]) == 0) list.open(argv[1]);
    if (!list.is_open()) {
        std::cout << "can't open input file \"" << argv[1] << "\"" << std::endl;
        std::exit(1);
    }
    std::cout << "GrpList File : " << argv[1] << std::endl;
    std::string line;
    while (std::getline(list, line)) {
        if (line.size() > 248) break;
        if (line.find_first_not_of(" \t\n") == std::string::npos) break;
        std::cout << "Reading Config File : [" << line << "]" << std::endl;
        DBGrp group;
        group.config_file = line;
        group.srv_config = std::make_shared<ServerConfig>();
        if (group.srv_config->ParseServerConfig(line) != 0) err_sys();
        group.client.SetAddress(group.srv_config->m_server_ip, group.srv_config->m_port_no);
        group.alive = true;
        DBGrpList.push_back(std::move(group));
    }
    std::cout << "Log File Name : " << argv[3] << std::endl;
    logfp = std::fopen(argv[3], "a");
    if (logfp == nullptr) {
        std::cout << "can't make log file \"" << argv[3] << "\"" << std::endl;
        std::exit(1);
    }
}

std::string serverLine(const ServerConfig& c) {
    return "IP : " + c.m_server_ip + "\tPORT : " + std::to_string(c.m_port_no) + "\tDBNAME : " + c.m_db_name;
}

void poll(DBGrp& group) {
    const ServerConfig& config = *group.srv_config;
    group.out_param = Cparameter_t();
    if (group.client.Request("CHECK_STATUS", group.in_param, group.out_param) != 0) {
        group.status = "Fail";
        if (group.alive) {
            logLine(ctimeText(now_time) + serverLine(config) + "\t Fail\n");
            group.alive = false;
            gettimeofday(&group.down_time[0], nullptr);
        }
    } else {
        group.status = "OK";
        if (!group.alive) {
            gettimeofday(&group.down_time[1], nullptr);
            const long down = calsecclock(group.down_time);
            logLine(ctimeText(now_time) + serverLine(config) + "\t Restart\t DownTime : " + std::to_string(down) +
                    " sec\n");
            group.alive = true;
        }
    }
    if (config.m_server_kind == 1) {
        // A fresh list each poll: a server taken out of the file leaves the
        // screen, a changed port is used.
        group.dqsi = DQSI_t();
        group.dqsi.parse_DQSI(config.m_db_dir + "/DQSI.xml");
    }
}

void printstatus() {
    if (isatty(STDOUT_FILENO)) std::cout << "\033[H\033[2J";
    const std::string eq(76, '='), dash(76, '-');
    std::cout << "< QUARVEL-OLVEN " << QUARVEL_PROGRAM_VERSION << " Monitor >\n"
              << "Start Time : " << ctimeText(start_time) << "Interval : " << w_time << " sec"
              << "\t\t\t\t" << ctimeText(now_time) << eq << "\n"
              << " DB\tTYPE\t IP ADDRESS\tPORT\tSTATUS\tDESCRIPTION\n"
              << eq << "\n";
    for (DBGrp& group : DBGrpList) {
        const ServerConfig& c = *group.srv_config;
        const bool distributed = c.m_server_kind == 1;
        std::cout << c.m_db_name << "\t" << (distributed ? "DQUARVEL " : "QUARVEL  ") << c.m_server_ip << "\t"
                  << c.m_port_no << "\t" << group.status << "\t" << ToConsole(c.m_db_desc) << "\n";
        if (!distributed) continue;
        for (const auto& [id, server] : group.dqsi.list()) {
            ClientLIB client(server.ip_address, server.port, false);
            Cparameter_t request, answer;
            const bool silenced = RedirectStdoutInit() == 0;
            const int rc = client.Request("CHECK_STATUS", request, answer);
            if (silenced) RedirectStdoutClose();
            std::cout << "  " << server.db_name << "(" << id << ")\t" << server.ip_address << "\t" << server.port
                      << "\t" << (rc != 0 ? answer.errmsg : std::string("OK")) << "\t"
                      << ToConsole(server.db_description) << "\n";
        }
    }
    std::cout << dash << "\n" << std::string(51, ' ') << "[Enter Crtl-C to QUIT]" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");  // the descriptions in the console's character set
    readConfig(argc, argv);
    signal_ready();
    start_time = time(nullptr);
    logLine(ctimeText(start_time) + "<<< Now New Logging ... >>> \n");
    go = 1;
    while (go) {
        now_time = time(nullptr);
        for (DBGrp& group : DBGrpList) poll(group);
        printstatus();
        if (go) sleep(static_cast<unsigned>(w_time));
    }
    logLine(ctimeText(time(nullptr)) + "***  Logging END... *** \n");
    std::fclose(logfp);
    std::cout << "terminated...." << std::endl;
    return 0;
}
