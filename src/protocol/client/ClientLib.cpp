// The client request library.
#include "protocol/ClientLIB.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "protocol/ParseBulk.h"
#include "protocol/Transport.h"

namespace {

void say(const std::string& line) { std::cout << line << std::endl; }

int fail(Cparameter_t& answer, int code, const char* message, int result) {
    answer.errcode = code;
    answer.errmsg = message;
    return result;
}

// The only answer names that answer a request: its own name + "_RESPONSE"
// (a user-log save is answered "SAVE_LOG_RESPONSE") and "ERROR". Anything
// else (the request itself read back from a socket connected to itself, an
// answer meant for another request) is not an answer to it.
std::string answerName(const std::string& request) {
    return request == "SAVE_USER_LOG" ? "SAVE_LOG_RESPONSE" : request + "_RESPONSE";
}

// The process name of an answer that is scanned, not parsed: the text
// between the first "<Process>" and the "</Process>" after it; empty when
// either is missing.
std::string scannedProcess(const char* text) {
    static const char kOpen[] = "<Process>";
    const char* begin = std::strstr(text, kOpen);
    if (begin == nullptr) return {};
    begin += sizeof kOpen - 1;
    const char* end = std::strstr(begin, "</Process>");
    return end == nullptr ? std::string() : std::string(begin, end);
}

int serverMessageError(Cparameter_t& answer) {
    say("Message Parsing Error..");
    return fail(answer, -1004, "Server Message Error", CLIENT_BAD_ANSWER);
}

}  // namespace

ClientLIB::ClientLIB() = default;

ClientLIB::ClientLIB(const std::string& host, const int& port, const bool& distributed)
    : m_ipaddr(host), m_port(port), m_dset(distributed) {}

ClientLIB::~ClientLIB() = default;

void ClientLIB::SetAddress(std::string host, int port) {
    m_ipaddr = std::move(host);
    m_port = port;
}

int ClientLIB::Request(std::string name, Cparameter_t& request, Cparameter_t& answer) {
    if (request.table_namelist.empty()) {
        if (name == "GET_TABLE_INFO" || name == "RETRIEVE") {
            say("parameter error");
            return fail(answer, -1005, "Invalid Parameter", CLIENT_BAD_PARAMETER);
        }
        if (name == "RETRIEVE_SIMILAR_DOCUMENTS" || name == "GET_DOCUMENTS_WITH_PRIMARY_KEY")
            return fail(answer, -1005, "Invalid Parameter", CLIENT_BAD_PARAMETER);
    }
    std::unique_ptr<Message> msg(m_dset ? new Message(true) : new Message());
    m_msg = msg.get();
    struct Forget {
        Message*& m;
        ~Forget() { m = nullptr; }
    } forget{m_msg};
    msg->body.process = name;
    msg->AssembleMessage(request);
    char* out_raw = nullptr;
    msg->GetOutdata(out_raw);
    std::unique_ptr<char, decltype(&free)> out(out_raw, &free);

    const int sock = TCP_Con(m_ipaddr, m_port);
    if (sock < -1) {
        if (errno == ETIMEDOUT) {
            say("connect time out");
            return fail(answer, -1010, "Server maybe Busy", CLIENT_NO_CONNECTION);
        }
        say("ERROR : " + std::to_string(errno));
        return fail(answer, -1001, "Connect Failure", CLIENT_NO_CONNECTION);
    }
    if (sock < 0) {
        say("ERROR");
        return fail(answer, -1002, "Socket Error", CLIENT_NO_CONNECTION);
    }
    size_t in_length = 0;
    std::unique_ptr<char, decltype(&free)> in(Exchange_Message(out.get(), sock, false, &in_length), &free);
    say(" free out_data");
    out.reset();
    close(sock);
    if (!in) {
        say("Exchange Message Error..");
        return fail(answer, -1007, "Message Exchanging Error (Server maybe down)", CLIENT_EXCHANGE_FAILED);
    }
    // A bulk request answered ERROR carries the server's code: it is read as
    // any other answer, not scanned as an empty bulk answer.
    const std::string expected = answerName(name);
    const bool bulk = name == "GET_BULK_DOCUMENTS_FROM_RESULT" || name == "RETRIEVE_BULK_GROUPBY";
    const std::string scanned = bulk ? scannedProcess(in.get()) : std::string();
    if (bulk && scanned != expected && scanned != "ERROR") return serverMessageError(answer);
    if (bulk && scanned == expected && name == "GET_BULK_DOCUMENTS_FROM_RESULT") {
        say(" ParseBulk -->");
        ParseBulkResultDocuments(in.get(), answer);
        say(" ParseBulk <--");
    } else if (bulk && scanned == expected) {
        ParseBulkGroupBy(in.get(), answer);
    } else {
        Message reply(m_dset);
        const int rc = reply.ParseMessage(in.get(), in_length, "XML_BUFFER");
        if (rc == 2) {
            say("ff");
            return fail(answer, -1009, "Protocol Version is not matchable with peer", CLIENT_BAD_ANSWER);
        }
        if (rc != 0) return serverMessageError(answer);
        if (reply.body.process != expected && reply.body.process != "ERROR") return serverMessageError(answer);
        if (reply.TakeParameter(answer) != 0) {
            say("Get Parameter Error..");
            return fail(answer, -1008, "Unavailable copying from XML Parsing Tree", CLIENT_NO_RECORD);
        }
    }
    return answer.errcode != 0 ? CLIENT_ERROR_ANSWER : CLIENT_OK;
}
