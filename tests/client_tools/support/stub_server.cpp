/*
 * Plays the server for the tests: it accepts connections on the loopback address, records each
 * request and sends back a prepared answer. Start opens the socket and runs serve on a thread, and
 * Stop wakes that thread through a pipe and joins it. listen_fd_ doubles as the running flag, so
 * repeated calls of either do nothing. The records and answers are shared between the test and the
 * thread under mutex_.
 */
#include "support/stub_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "protocol/Message.h"
#include "protocol/Transport.h"

StubServer::StubServer() = default;

StubServer::~StubServer() { Stop(); }

bool StubServer::Start() {
    if (listen_fd_ >= 0) return true;
    // Close-on-exec keeps a tool started by the test from inheriting the socket, which would hold
    // the port open after Stop.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    // Lets a restart bind the same port while old connections are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return false;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Kept after Stop, so the next Start comes back on the same port.
    port_ = ntohs(addr.sin_port);
    if (pipe(wake_) != 0) {
        close(fd);
        return false;
    }
    listen_fd_ = fd;
    thread_ = std::thread([this, fd] { serve(fd); });
    return true;
}

void StubServer::Stop() {
    if (listen_fd_ < 0) return;
    const char c = 'x';
    ssize_t ignored = write(wake_[1], &c, 1);
    (void)ignored;
    // Joined before the descriptors are closed, as serve still uses them. A request in progress is
    // answered first.
    thread_.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
    listen_fd_ = -1;
}

void StubServer::SetAnswer(const std::string& name, const Cparameter_t& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[name] = answer;
}

// A responder takes precedence over the answers given to SetAnswer.
void StubServer::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<std::string> StubServer::Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
}

std::vector<std::string> StubServer::Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

int StubServer::Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

void StubServer::serve(int listen_fd) {
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Looked at before the listener, so a stopping server takes no further connection.
        if (fds[1].revents != 0) return;
        const int conn = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
        }
        char* text = Receive_Message(conn, true);
        if (text != nullptr) {
            Message request;
            request.ParseMessage(text, "XML_BUFFER");
            Message reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the reply goes out, so a client that has its answer finds its
                // request in Texts and Names.
                texts_.emplace_back(text);
                names_.push_back(request.body.process);
                reply.body.process = request.body.process + "_RESPONSE";
                if (responder_) {
                    Cparameter_t record;
                    request.GetParameter(record);
                    // Runs with mutex_ held: a responder that calls this server's own locking
                    // methods would deadlock.
                    const Cparameter_t answer = responder_(request.body.process, record);
                    // An error goes back as the server sends one.
                    if (answer.errcode != 0) reply.body.process = "ERROR";
                    reply.AssembleMessage(answer);
                } else {
                    // A request name without a prepared answer gets a default Cparameter_t, which
                    // operator[] creates.
                    reply.AssembleMessage(answers_[request.body.process]);
                }
            }
            char* out = nullptr;
            reply.GetOutdata(out);
            Send_Message(out, conn);
            std::free(out);
            std::free(text);
        }
        close(conn);
    }
}

std::string WriteServerConfig(const std::string& dir, const std::string& file, int port, const std::string& db_name,
                              const std::string& description, int type) {
    const std::string path = dir + "/" + file;
    // The result is ignored because the folder already exists when a second config goes into the
    // same directory.
    mkdir((dir + "/lib").c_str(), 0755);  // the root must hold a lib folder
    std::ofstream out(path);
    // Values go in unescaped, so they must not hold quotes, '&' or '<'.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVERCONFIG>\n"
        << "<SERVER TYPE=\"" << (type == 1 ? "DQUARVEL" : "QUARVEL") << "\" IP_ADDRESS=\"127.0.0.1\" QUARVEL_ROOT=\""
        << dir << "\" PORT=\"" << port << "\" NO_OF_CHILD=\"1\" TIMEOUT=\"10\"/>\n"
        << "<DATABASE DIRECTORY=\"" << dir << "\" NAME=\"" << db_name << "\" DESCRIPTION=\"" << description << "\"/>\n"
        << "</SERVERCONFIG>\n";
    return path;
}
