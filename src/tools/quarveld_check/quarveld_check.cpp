// quarveld_check: asks a server for its status with one CHECK_STATUS.
// Exit status 0 when the server answered, 1 for no argument or a failed
// request.
#include <clocale>
#include <cstdlib>
#include <iostream>

#include "protocol/ClientLIB.h"
#include "share/console_text.h"
#include "share/version_file.h"

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");  // console texts in the locale's character set
    if (argc < 2) {
        std::cout << "Usage : " << argv[0] << " <port #> [ip address]" << std::endl;
        return 1;
    }
    const int port = std::atoi(argv[1]);
    const std::string host = argc == 3 ? argv[2] : "127.0.0.1";
    const std::string eq(53, '=');
    std::cout << eq << "\n---------- Quarveld_check " << QUARVEL_PROGRAM_VERSION << " ----------\n" << eq << "\n";
    // Flushed before the request so that the line shows while the program waits for the server.
    std::cout << "Checking Server Status (" << host << ":" << port << ")........\n" << std::flush;
    ClientLIB client(host, port, false);
    Cparameter_t request, answer;
    // The answer carries both outcomes: on a non-zero return its errmsg and errcode are printed,
    // otherwise its status fields are.
    if (client.Request("CHECK_STATUS", request, answer) != 0) {
        std::cout << "ERROR : " << answer.errmsg << "(" << answer.errcode << ")" << std::endl;
        return 1;
    }
    // Any server_type other than 0 prints as DISTRIBUTED. The description goes through ToConsole
    // and so relies on the locale set at the start of main.
    std::cout << eq << "\n"
              << "[Authorization]   : " << (answer.flag ? "TRUE" : "FALSE") << "\n"
              << "[Server_type]     : " << (answer.server_type != 0 ? "DISTRIBUTED" : "ORIGIN") << "\n"
              << "[QUARVEL Version] : " << answer.server_version << "\n"
              << "[DB Description]  : " << ToConsole(answer.db_description) << "\n";
    // A false flag is still an answer from the server: the warning is added and the exit status
    // stays 0.
    if (!answer.flag)
        std::cout << "\n"
                  << std::string(53, '*') << "\nWARNNING !! : Add your IP ADDRESS to <AccessLists> \n"
                  << std::string(53, '*') << "\n";
    std::cout << std::flush;
    return 0;
}
