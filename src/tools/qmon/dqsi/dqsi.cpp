// The distributed server list.
#include "tools/dqsi.h"

#include <fstream>
#include <iostream>

#include <xercesc/dom/DOM.hpp>

#include "protocol/ClientLIB.h"
#include "share/Conversion.h"
#include "share/QuarvelDomParser.h"
#include "share/file_util.h"

using namespace xercesc;

// Appends to the list rather than replacing it: servers is not cleared here, so a caller who wants
// only this file's servers starts from a fresh object. Returns the parser's own code when parsing
// fails, 1 at the first Server element lacking a required attribute, and 0 otherwise, even with no
// Server element. After a 1, the elements before the bad one stay in the list.
int DQSI_t::parse_DQSI(std::string path) {
    std::cout << "FILE : " << path << std::endl;
    QuarvelDomParser parser;
    const int rc = parser.CallXercesXMLParser(path.c_str(), "XML_FILE");
    DOMDocument* doc = rc == 0 ? parser.GetDocument() : nullptr;
    if (doc == nullptr) {
        std::cout << "DOM Parser Error!!" << std::endl;
        // A parse that reports success but yields no document becomes -1, so the caller cannot
        // take it for 0.
        return rc != 0 ? rc : -1;
    }
    int16_t next_auto = 1;
    // The search covers Server elements at any depth, not just children of the root.
    DOMNodeList* list = doc->getElementsByTagName(u"Server");
    for (XMLSize_t i = 0; list != nullptr && i < list->getLength(); ++i) {
        DUAttribute attributes;
        parser.GetAttributes(list->item(i), attributes);
        server_info_t entry;
        entry.ip_address = attributes.getValue("IP_ADDRESS");
        if (entry.ip_address.empty()) {
            std::cout << "SERVER - IP_ADDRESS does not exist" << std::endl;
            return 1;
        }
        entry.port = Conversion::StrToInt(attributes.getValue("PORT"));
        if (entry.port == 0) {
            std::cout << "SERVER - PORT does not exist" << std::endl;
            return 1;
        }
        entry.db_name = attributes.getValue("DB_NAME");
        if (entry.db_name.empty()) {
            std::cout << "SERVER - DB_NAME does not exist" << std::endl;
            return 1;
        }
        entry.db_description = attributes.getValue("DB_DESCRIPTION");
        if (entry.db_description.empty()) {
            std::cout << "SERVER - DB_DESCRIPTION does not exist" << std::endl;
            return 1;
        }
        // Only the low 16 bits count: 65537 becomes 1, and 65536 becomes 0, which is then handled
        // like a missing id.
        entry.server_id = static_cast<int16_t>(Conversion::StrToInt(attributes.getValue("SERVER_ID")) & 0xFFFF);
        // 0 means "no id given". Automatic ids run 1, 2, ... in document order and restart with
        // each call; an element with its own id uses up no number.
        if (entry.server_id == 0) entry.server_id = next_auto++;
        // emplace does not overwrite an entry already held under the same id.
        servers.emplace(entry.server_id, entry);
    }
    return 0;
}

// Splits "id address port", with each character of delimiters a separator. For "7 hostA 9000" and
// a space, the id ends at offset 1, the address spans 2 to 6, and the port is read from offset 8
// to the line's end.
void DQSI_t::Tokenize(const std::string& line, int16_t& id, std::string& address, int& port,
                      const std::string& delimiters) {
    // Cleared first, because every early return below leaves the remaining outputs at these
    // values.
    id = 0;
    address.clear();
    port = 0;
    const auto first = line.find_first_not_of(delimiters);
    if (first == std::string::npos) return;
    const auto first_end = line.find_first_of(delimiters, first);
    id = static_cast<int16_t>(Conversion::StrToInt(line.substr(first, first_end - first)) & 0xFFFF);
    if (first_end == std::string::npos) return;
    const auto second = line.find_first_not_of(delimiters, first_end);
    if (second == std::string::npos) return;
    const auto second_end = line.find_first_of(delimiters, second);
    // An address with nothing after it is not stored: "7 hostA" gives id 7, an empty address and
    // port 0.
    if (second_end == std::string::npos) return;
    address = line.substr(second, second_end - second);
    port = Conversion::StrToInt(line.substr(second_end + 1));
    std::cout << "SID:" << id << " IP:" << address << " PORT:" << port << std::endl;
}

int DQSI_t::parse_DQSI_Conf(std::string path) {
    std::ifstream in;
    if (FileUtil::CheckInputFile(path) == 0) in.open(path);
    if (!in.is_open()) {
        std::cerr << "File open error:" << path << std::endl;
        return -1;
    }
    // Reached only once the file is open, so a failed open keeps the previous list.
    servers.clear();
    // Clearing invalidates iterators to the erased entries, so the shared cursor is moved off
    // them.
    cursor = servers.end();
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.find_first_not_of(" ") == std::string::npos) continue;  // no first token
        server_info_t entry;
        Tokenize(line, entry.server_id, entry.ip_address, entry.port, " ");
        servers.emplace(entry.server_id, entry);
    }
    return 0;
}

// Returns -1 only for an empty list; unreachable servers are warned about and still give 0.
int DQSI_t::fill_ServerSchemas(bool refresh) {
    if (servers.empty()) return -1;
    for (cursor = servers.begin(); cursor != servers.end(); ++cursor) {
        server_info_t& server = cursor->second;
        // Without refresh, only servers with no schemas yet are asked, which includes those that
        // failed earlier.
        if (!refresh && !server.schemas.empty()) continue;
        std::cout << "Checking-ip:" << server.ip_address << " port:" << server.port << std::endl;
        ClientLIB client(server.ip_address, server.port, true);
        Cparameter_t request, answer;
        if (client.Request("GET_DB_INFO", request, answer) != 0) {
            std::cerr << "[WARNING] : checking ip/port or firewall(ip:" << server.ip_address << " port:" << server.port
                      << ")" << std::endl;
            // The failed server keeps the schemas it had.
            continue;
        }
        server.schemas = answer.schemas;
    }
    return 0;
}

// Leaves entry untouched on failure; on success entry is a copy, and cursor stays on the server
// found.
int DQSI_t::get_ServerInfo(int16_t id, server_info_t& entry) {
    if (servers.empty()) return -1001;
    cursor = servers.find(id);
    if (cursor == servers.end()) {
        std::cout << "There is no server with the server id, " << id << "." << std::endl;
        return -1002;
    }
    entry = cursor->second;
    return 0;
}

void DQSI_t::print_DQSI() {
    std::cout << "# of Distributed Servers = " << servers.size() << std::endl;
    if (servers.empty())
        std::cerr << "[WARNING] DQUARVEL:Checking firewall, QUARVEL AccessDeny and DQSI configure file" << std::endl;
    // Walks with the shared cursor, so a position left by get_ServerInfo is lost.
    for (cursor = servers.begin(); cursor != servers.end(); ++cursor) {
        const server_info_t& s = cursor->second;
        std::cout << "  Server [ID=" << s.server_id << "]\n"
                  << "    IP_address : " << s.ip_address << "\n"
                  << "    Port : " << s.port << "\n"
                  << "    DB_name : " << s.db_name << "\n"
                  << "    DB_Description : " << s.db_description << "\n";
        if (s.schemas.empty())
            std::cout << "<--[WARNING] DQUARVEL : Checking firewall, QUARVEL AccessDeny and DQSI configure file\n";
        for (const Cschema_info_t& schema : s.schemas) {
            std::cout << "    Schema Name: " << schema.schema_name << "\n";
            for (const Ctable_info_t& table : schema.tables)
                std::cout << "      " << table.table_name << " (Doc#=" << table.document_no
                          << ", Table ID=" << table.table_id << ")\n";
        }
    }
    std::cout << std::flush;
}
