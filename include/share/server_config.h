// The server's configuration file and its reader, shared by the server and
// by the client programs that need a server's address, port or files.
//
// The file is one XML document whose top-level element is "SERVERCONFIG";
// every setting is an attribute of one of its child elements (SERVER,
// DATABASE, RESULTSET, ACCESSLIST, USERWEIGHTSECTION, RETRIEVE,
// DEFINESECTION, MEMORYDB). Element and attribute names are matched without
// regard to case. A first line naming EUC-KR makes the whole text converted
// to UTF-8 before parsing.
//
// The reader prints its messages on standard output and never ends the
// process: where a file must not be used (a bad element, a required
// attribute missing) it prints the message and returns
// SERVER_CONFIG_STOPPED; the program decides how to end.
//
// One record per process, filled once at start and read-only afterwards
// (the server's children inherit it by fork). A record is a plain value.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

// ParseServerConfig: the reading stopped at a bad element, a missing
// required attribute or a bad MEMORYDB child (its message was printed).
inline constexpr int SERVER_CONFIG_STOPPED = 3;

// The address that is an administrator unless the file says otherwise
// (SERVER's ADMIN_ADDRESS; an empty value leaves no built-in entry).
inline constexpr const char* SERVER_CONFIG_DEFAULT_ADMIN = "127.0.0.1";

struct AccessRight {
    std::string m_ip_pattern;
    bool m_is_admin = false;
    AccessRight() = default;
    AccessRight(const std::string& pattern, bool admin) : m_ip_pattern(pattern), m_is_admin(admin) {}
};

// Weighting methods of a user-weight section.
enum { USER_WEIGHT_CONSTANT = 0, USER_WEIGHT_LOG = 1, USER_WEIGHT_ROOT = 2 };

struct UserWeightSection {
    std::string m_weight_section;
    int m_weight_method = USER_WEIGHT_CONSTANT;
    UserWeightSection() = default;
    UserWeightSection(const std::string& name, int method) : m_weight_section(name), m_weight_method(method) {}
};

// The targets of one memory-resident section: table names, or schema names
// whose tables are meant (the server replaces them by table names at start).
struct memoryGroupList_t {
    bool m_by_schema = false;
    std::vector<std::string> m_target_names;
};

class ServerConfig {
public:
    ServerConfig();

    int m_server_kind = 0;  // 0 origin server, 1 distributed server
    int m_no_of_child = 0;
    int m_max_child = 0;
    int m_timeout_sec = 0;
    // The server drops a connection whose request body brings less than
    // m_body_min_bytes (or its rest) in any m_body_min_seconds, or is not
    // whole within m_body_timeout_sec (SERVER's BODY_MIN_BYTES,
    // BODY_MIN_SECONDS, BODY_TIMEOUT; a value under 1 keeps the default).
    // Clients keep their own 180 seconds for an answer's body.
    int m_body_min_bytes = 1024;
    int m_body_min_seconds = 5;
    int m_body_timeout_sec = 180;
    std::string m_server_ip;
    int m_port_no = 0;
    std::string m_root_dir;
    std::string m_db_dir;
    std::string m_db_name;
    std::string m_db_desc;
    std::string m_pid_path;
    std::string m_log_path;
    bool m_reuse_set = false;
    int m_max_result_size = 0;
    int m_set_limit = 0;
    // RESULTSET's TEMPORARY_TABLES: the tables of the temporary database
    // that hold join and aggregate results (0: the server's default).
    int m_temp_tables = 0;
    // The built-in administrator entry first (unless ADMIN_ADDRESS is empty),
    // then the ACCESSLIST entries in file order.
    std::vector<AccessRight> m_access_list;
    std::string m_admin_address = SERVER_CONFIG_DEFAULT_ADMIN;
    unsigned m_pruning_limit = 0;
    int m_max_sorting_size = 0;
    int m_max_doc_list_size = 0;
    std::map<std::string, memoryGroupList_t> m_memory_sections;
    bool m_memory_filtering = false;
    int m_additional_memory = 0;
    int m_max_query_size = 0;
    int m_max_asterisk_size = 0;
    int m_max_asterisk_length = -1;
    int m_max_groupby_size = 4000;
    std::vector<std::string> m_user_weighting_secs;
    std::string m_length_norm;
    bool m_user_query_browser = false;
    std::string m_author_sec, m_job_sec, m_topic_sec, m_title_sec, m_abstract_sec;
    std::string m_thesaurus_files;
    int m_search_priority = 0;
    std::vector<UserWeightSection> m_user_weight_secs;

    // 0; -1 when the file cannot be read or is empty; the DOM parser's
    // non-zero result for a text that is not well-formed;
    // SERVER_CONFIG_STOPPED after a bad element or attribute.
    int ParseServerConfig(const std::string& path);
    // 1 when m_db_dir is empty; else gives it a trailing '/', prints
    // "DATABASE _DIRECTORY :[dir]" and returns 0.
    int NormalizeDBPath();
    // m_db_dir + '/' (unless present) + the name after its last '/' + port +
    // ".pid"; 1 when m_db_dir is empty.
    int CreatePidPath(const std::string& program);
    // m_db_dir with a trailing '/'; 1 when m_db_dir is empty.
    int CreateLogPath(const std::string& program);
    int SetServerType(int kind);
    static void TrimmingByDelim(const std::string& text, char delimiter, std::vector<std::string>& out);
    static int convert_code_euckr2utf8(const std::string& in, std::string& out);
    // 0 when every child was read; SERVER_CONFIG_STOPPED otherwise.
    int processServerConfig(xercesc::DOMNode* element, const std::string& encoding);

private:
    std::vector<AccessRight> m_listed;  // ACCESSLIST entries as read
    void finishAccessList();
};
