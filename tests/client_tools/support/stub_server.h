// A stand-in server on 127.0.0.1 for the client tools' tests: it reads one
// framed request per connection with the protocol library, records the
// request text and name, and answers NAME_RESPONSE with the record set for
// that name (or an empty one). It can go down and come back on its port.
// One accept thread; the recorded requests are read under a lock.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ObjectClasses.h"

class StubServer {
public:
    StubServer();
    ~StubServer();

    // Listens (again) on the port of the first start, or a free one; false
    // when the port cannot be had.
    bool Start();
    // Stops listening; connections are refused until the next Start.
    void Stop();
    int port() const { return port_; }

    // The answer record for a request name.
    void SetAnswer(const std::string& name, const Cparameter_t& answer);
    // When set, answers are made from each request (its name and parsed
    // record) instead, an answer with an error code as ERROR; called on the
    // accept thread under the lock.
    using Responder = std::function<Cparameter_t(const std::string& name, const Cparameter_t& request)>;
    void SetResponder(Responder responder);
    // The texts and names received so far, in order.
    std::vector<std::string> Texts();
    std::vector<std::string> Names();
    // Connections accepted so far, framed or not.
    int Connections();

private:
    void serve(int listen_fd);

    int port_ = 0;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, Cparameter_t> answers_;
    Responder responder_;
    std::vector<std::string> texts_, names_;
    int connections_ = 0;
};

// A server configuration file for a server at 127.0.0.1:port, written
// into dir; returns its path.
std::string WriteServerConfig(const std::string& dir, const std::string& file, int port, const std::string& db_name,
                              const std::string& description, int type = 0);
