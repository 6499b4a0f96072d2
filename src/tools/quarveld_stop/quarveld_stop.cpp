// quarveld_stop: stops the server of a configuration file by SIGUSR1 to the
// process of its pid file, then tests whether the server's port is free.
//
// The signal goes only to a pid above 1 that holds the volume lock
// "_db.lock" of the configured directory (the running server holds it), so
// a stale or damaged pid file never signals another process. Exit status 0
// when the port is free afterwards, 1 otherwise.
#include <clocale>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "protocol/ClientLIB.h"
#include "protocol/Transport.h"
#include "share/console_text.h"
#include "share/server_config.h"
#include "share/version_file.h"

namespace {

// The process that holds the volume lock, or 0.
pid_t volume_lock_holder(const std::string& dir) {
    const int fd = open((dir + (dir.back() == '/' ? "" : "/") + "_db.lock").c_str(), O_RDWR);
    if (fd < 0) return 0;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    const bool ok = fcntl(fd, F_GETLK, &fl) == 0;
    close(fd);
    return ok && fl.l_type != F_UNLCK ? fl.l_pid : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");  // console texts in the locale's character set
    if (argc < 2) {
        std::cout << "Usage : " << argv[0] << " <config filename> " << std::endl;
        return 1;
    }
    const std::string eq(53, '='), dash(53, '-');
    std::cout << eq << "\n---------- Quarveld_stop " << QUARVEL_PROGRAM_VERSION << " ----------\n" << eq << std::endl;
    ServerConfig config;
    if (config.ParseServerConfig(argv[1]) != 0) {
        std::cout << argv[1] << " parsing error !!" << std::endl;
        return 1;
    }
    if (config.CreatePidPath("quarveld") != 0) {
        std::cout << "Create Pid Path Error !! " << std::endl;
        return 1;
    }
    std::cout << "\n<Server> \n"
              << dash << "\nIP_ADDRRESS \t: " << config.m_server_ip << "\nPORT \t\t: " << config.m_port_no
              << "\n\n<Database> \n"
              << dash << "\nDIRECTORY \t: " << config.m_db_dir << "\nNAME \t\t: " << config.m_db_name
              << "\nDESCRIPTION \t: " << ToConsole(config.m_db_desc) << "\n"
              << dash << "\n";
    std::cout << "Checking Server Status........\n" << std::flush;
    ClientLIB client(config.m_server_ip, config.m_port_no, false);
    Cparameter_t request, answer;
    if (client.Request("CHECK_STATUS", request, answer) != 0)
        std::cout << "ERROR : " << answer.errmsg << "(" << answer.errcode << ")" << std::endl;
    else
        std::cout << "---> OK..\n" << std::flush;

    std::ifstream pidfile(config.m_pid_path);
    if (!pidfile) {
        std::cout << "Pid file dose not exist.. check it out !! " << std::endl;
        return 1;
    }
    long pid = 0;
    if (!(pidfile >> pid) || pid <= 1) {
        std::cout << "Pid file does not hold a server's process id.. check it out !! " << std::endl;
        return 1;
    }
    if (volume_lock_holder(config.m_db_dir) != static_cast<pid_t>(pid)) {
        std::cout << "Process " << pid << " does not hold the volume lock of " << config.m_db_dir
                  << ".. check it out !! " << std::endl;
        return 1;
    }
    std::cout << "Killing (" << pid << ")........." << std::endl;
    kill(static_cast<pid_t>(pid), SIGUSR1);
    pidfile.close();
    std::cout << std::string(22, '<') << " Checking " << std::string(21, '>') << std::endl;
    sleep(2);
    const int sock = MakeListenSocket(config.m_port_no);
    std::cout << std::string(23, '<') << " Checked " << std::string(21, '>') << std::endl;
    if (sock == -1) {
        std::cout << "Killing Daemon is failed.. (Do it manually..)" << std::endl;
        return 1;
    }
    close(sock);
    std::cout << "Quarveld has been terminated clearly.." << std::endl;
    return 0;
}
