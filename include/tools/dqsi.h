// The distributed server list of a distributed server: the servers its
// "DQSI.xml" names (id, address, port, database name and description),
// with the schemas each one reports once asked. Read from the XML file or
// from a plain text form ("id address port" a line); never written back.
//
// "DQSI.xml": every element named "Server", anywhere, in document order,
// with the attributes IP_ADDRESS, PORT, DB_NAME, DB_DESCRIPTION (required)
// and SERVER_ID (optional; missing, no number or 0 in its low 16 bits take
// the next automatic id 1, 2, ...). An id already listed keeps its entry.
//
// Lines on standard output and standard error as the monitor shows them.
// Single-threaded; a list belongs to its owner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"

struct server_info_t {
    int16_t server_id = 0;
    std::string ip_address;
    int port = 0;
    std::string db_name;
    std::string db_description;
    std::vector<Cschema_info_t> schemas;
};

class DQSI_t {
public:
    DQSI_t() = default;

    // 0; 1 at a Server element without a required attribute (the servers
    // read before stay); the parser's code when the file does not parse.
    int parse_DQSI(std::string path);
    // Replaces the list by the text form's: 0, or -1 when it cannot be opened.
    int parse_DQSI_Conf(std::string path);
    // The first token as the id, the second as the address, the rest of the
    // line as the port; each starts empty or 0, and the address and port
    // stay so when the line has fewer tokens.
    void Tokenize(const std::string& line, int16_t& id, std::string& address, int& port, const std::string& delimiters);
    // Asks every server (with refresh false only those without schemas)
    // with GET_DB_INFO and keeps the schemas of its answer: 0, or -1 for an
    // empty list.
    int fill_ServerSchemas(bool refresh);
    // 0 and the entry; -1001 for an empty list; -1002 for an unknown id.
    int get_ServerInfo(int16_t id, server_info_t& entry);
    void setAutoConfMode(const bool& mode) { autoConfMode = mode; }
    bool getAutoConfMode() const { return autoConfMode; }
    void print_DQSI();

    const std::map<int16_t, server_info_t>& list() const { return servers; }

private:
    bool autoConfMode = false;
    std::map<int16_t, server_info_t> servers;
    std::map<int16_t, server_info_t>::iterator cursor = servers.end();
};
