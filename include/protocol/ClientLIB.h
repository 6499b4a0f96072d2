// The client request library: the one road by which client programs reach
// a running server. Request sends one named request over a fresh TCP
// connection, waits for the one answer and fills the answer record; every
// failure is explained by the answer record's errcode and errmsg. Only an
// answer named for the request (NAME_RESPONSE, SAVE_LOG_RESPONSE for
// SAVE_USER_LOG) or ERROR is taken; any other text is CLIENT_BAD_ANSWER
// with -1004, so a request read back from the client's own socket is never
// taken for a success.
//
// A client keeps only the server's address and its distributed flag. The
// connect time-out rests on the process-wide alarm (protocol/Transport.h),
// so requests are made from one thread at a time. Lines on standard output.
#pragma once

#include <string>
#include <vector>

#include "protocol/Message.h"
#include "protocol/ObjectClasses.h"

// Results of ClientLIB::Request.
enum {
    CLIENT_OK = 0,
    CLIENT_BAD_PARAMETER = 1,
    CLIENT_NO_CONNECTION = 2,
    CLIENT_EXCHANGE_FAILED = 3,
    CLIENT_BAD_ANSWER = 4,
    CLIENT_NO_RECORD = 5,
    CLIENT_ERROR_ANSWER = 6,
};

class ClientLIB {
public:
    ClientLIB();
    ClientLIB(const std::string& host, const int& port, const bool& distributed);
    ~ClientLIB();

    void SetAddress(std::string host, int port);
    std::string getVersion() const { return QUARVEL_PROTOCOL_VERSION; }
    // One request: a CLIENT_* result.
    int Request(std::string name, Cparameter_t& request, Cparameter_t& answer);
    // Appends to the query the synonyms a text-form dictionary holds for it
    // (protocol/Dictionary.h), the file read afresh: 0, or -1 when it
    // cannot be opened (the query unchanged).
    int ExpandQuery(const std::string& path, std::string& query, const std::vector<int>& levels);

    std::string m_ipaddr;
    int m_port = 0;
    Message* m_msg = nullptr;
    bool m_dset = false;
};
