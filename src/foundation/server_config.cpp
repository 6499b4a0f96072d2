// The server configuration file reader.
#include "share/server_config.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "share/Conversion.h"
#include "share/QuarvelDomParser.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/string_util.h"

namespace {

const std::string kBlankSpace = " \t\n";
// Leaves out the blank, unlike kBlankSpace; it is used for the target lists, whose names are
// separated by blanks.
const std::string kLineSpace = "\t\n";

void say(const std::string& line) { std::cout << line << std::endl; }

// Takes its text by value because TrimString edits in place; the caller's string stays as it was.
std::string trimmed(std::string text, const std::string& chars) {
    StringUtil::TrimString(text, chars);
    return text;
}

// One element's attribute bag with the required-attribute rule: a missing
// (empty or zero) value prints its message and stops the reading.
struct Attributes {
    DUAttribute bag;
    bool stopped = false;

    std::string text(const char* name) { return bag.getValue(name); }
    int number(const char* name) { return Conversion::StrToInt(bag.getValue(name)); }
    bool flag(const char* name) { return Conversion::StrToBool(bag.getValue(name)); }
    bool requireText(const char* name, const char* message, std::string& out) {
        out = text(name);
        if (out.empty()) return fail(message);
        return true;
    }
    // Zero counts as missing, so PORT="0" is refused with the same message as an absent PORT.
    bool requireNumber(const char* name, const char* message, int& out) {
        out = number(name);
        if (out == 0) return fail(message);
        return true;
    }
    // The result is false in every case, which lets the require methods return it directly and
    // lets a caller write the test and the message in one condition.
    bool fail(const std::string& message) {
        say(message);
        stopped = true;
        return false;
    }
};

// Opening the directory proves that it exists, is a directory and can be read by this process; the
// handle is closed at once so that none leaks.
bool readableDir(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

}  // namespace

// Until a file has been read, the list holds just the default administrator. finishAccessList
// clears this entry and builds the list anew.
ServerConfig::ServerConfig() { m_access_list.emplace_back(SERVER_CONFIG_DEFAULT_ADMIN, true); }

// A later parse replaces this value when the SERVER element has a non-empty TYPE.
int ServerConfig::SetServerType(int kind) {
    m_server_kind = kind;
    return 0;
}

void ServerConfig::TrimmingByDelim(const std::string& text, char delimiter, std::vector<std::string>& out) {
    StringUtil::SplitString(text, std::string(1, delimiter), out);
}

int ServerConfig::convert_code_euckr2utf8(const std::string& in, std::string& out) {
    // The call below needs its leading "::". Without it the name would resolve to this member,
    // which would then call itself without end.
    std::string source = in;
    ::convert_code_euckr2utf8(source, out);
    return 0;
}

// Returns -1 for an unreadable or empty file, the parser's own code when parsing fails,
// SERVER_CONFIG_STOPPED when the content is refused, and 0 on success. Members are filled while
// reading, so after a refusal the settings read up to that point remain set.
int ServerConfig::ParseServerConfig(const std::string& path) {
    std::string raw;
    FileUtil files;
    if (files.ReadFile2(path, raw) != 0 || raw.empty()) return -1;
    std::string text;
    convert_code_euckr2utf8(raw, text);

    QuarvelDomParser parser;
    if (int rc = parser.ParseBuffer(text.data(), text.size())) return rc;
    xercesc::DOMDocument* doc = parser.GetDocument();
    std::string encoding;
    // The pointer is null when the document declares no encoding, and the string then stays empty.
    // The transcoded copy belongs to the caller and must go back through XMLString::release.
    if (const XMLCh* enc = doc->getXmlEncoding()) {
        char* e = xercesc::XMLString::transcode(enc);
        encoding = e;
        xercesc::XMLString::release(&e);
    }
    for (xercesc::DOMNode* n = doc->getFirstChild(); n; n = n->getNextSibling()) {
        const int type = parser.GetNodeType(n);
        if (type == xercesc::DOMNode::COMMENT_NODE) continue;
        // The document type declaration and processing instructions before
        // the root element are not settings; the DOM keeps them as nodes.
        const std::string name = parser.GetNodeName(n);
        if (type != xercesc::DOMNode::ELEMENT_NODE || name != "SERVERCONFIG") {
            say("bad element name -> " + name);
            return SERVER_CONFIG_STOPPED;
        }
        if (processServerConfig(n, encoding) != 0) return SERVER_CONFIG_STOPPED;
    }
    return 0;
}

// There are two ways to stop. A missing required attribute breaks out of the loop, and the access
// list is still built from what was read. An unknown element or a stray node returns at once and
// leaves m_access_list untouched. Elements may come in any order, and one that appears twice is
// processed twice.
int ServerConfig::processServerConfig(xercesc::DOMNode* element, const std::string& encoding) {
    QuarvelDomParser dom;  // names, types and attributes only; parses nothing
    bool stopped = false;
    for (xercesc::DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
        const int type = dom.GetNodeType(n);
        // Line breaks and indentation between elements arrive as text nodes, so they have to be
        // skipped before the element check.
        if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::COMMENT_NODE) continue;
        const std::string name = dom.GetNodeName(n);
        if (type != xercesc::DOMNode::ELEMENT_NODE) {
            say("bad element name 2-> " + name);
            return SERVER_CONFIG_STOPPED;
        }
        Attributes a;
        // Carries the stop flag out of the loop body. The bag lives for one element only, and a
        // break destroys it before the final return can look at it. Since mark is declared after
        // a, it is destroyed first, while a.stopped can still be read. The "or" keeps an earlier
        // stop from being cleared.
        struct Mark {
            Attributes& a;
            bool& stopped;
            ~Mark() { stopped = stopped || a.stopped; }
        } mark{a, stopped};
        // DATABASE is the one element whose attributes are fetched with the document's declared
        // encoding.
        if (name == "DATABASE")
            dom.GetAttributes(n, a.bag, encoding);
        else
            dom.GetAttributes(n, a.bag);

        if (name == "SERVER") {
            std::string kind = a.bag.getIValue("TYPE");
            // "QUARVEL" gives 0 and any other non-empty TYPE gives 1. Without a TYPE the value
            // from SetServerType stays.
            if (!kind.empty()) m_server_kind = kind == "QUARVEL" ? 0 : 1;
            // Here and in the checks below, break leaves the loop over the elements, not just this
            // branch, so the first missing value ends the reading and one message is printed.
            if (!a.requireText("IP_ADDRESS", "SERVER - IP_ADDRESS doesn't exist", m_server_ip)) break;
            if (!a.requireText("QUARVEL_ROOT", "SERVER - QUARVEL_ROOT doesn't exist", m_root_dir)) break;
            const std::string lib = m_root_dir + "/lib";
            // fail returns false, so its negation is true: an unreadable lib directory prints the
            // message and breaks, while a readable one never reaches the second operand.
            if (!readableDir(lib) && !a.fail("SERVER - " + lib + " doesn't exist")) break;
            if (!a.requireNumber("PORT", "SERVER - PORT doesn't exist", m_port_no)) break;
            if (!a.requireNumber("NO_OF_CHILD", "SERVER - NO_OF_CHILD doesn't exist", m_no_of_child)) break;
            m_timeout_sec = a.number("TIMEOUT");
            if (m_timeout_sec == 0) {
                say("SERVER - TIMEOUT is DEFAULT VALUE(60 seconds)");
                m_timeout_sec = 60;
            }
            m_max_child = a.number("MAX_CHILD");
            // Spelling out the first pair gives the braced list its element type; the other two
            // are converted to it. A missing or zero attribute leaves the member's existing value
            // in place.
            for (const auto& [attribute, value] : {std::pair<const char*, int*>{"BODY_MIN_BYTES", &m_body_min_bytes},
                                                   {"BODY_MIN_SECONDS", &m_body_min_seconds},
                                                   {"BODY_TIMEOUT", &m_body_timeout_sec}}) {
                const int number = a.number(attribute);
                if (number > 0) *value = number;
            }
            // Tested by presence, so a file without ADMIN_ADDRESS keeps the current address, while
            // an empty attribute clears it.
            if (a.bag.exist("ADMIN_ADDRESS")) m_admin_address = trimmed(a.text("ADMIN_ADDRESS"), kBlankSpace);
        } else if (name == "DATABASE") {
            if (!a.requireText("DIRECTORY", "DATABASE - DIRECTORY doesn't exist", m_db_dir)) break;
            if (!a.requireText("NAME", "DATABASE - NAME doesn't exist", m_db_name)) break;
            m_db_desc = a.text("DESCRIPTION");
            // An absent description is reported but does not stop the reading; the database name,
            // already required above, stands in for it.
            if (m_db_desc.empty()) {
                say("DATABASE - DESCRIPTION doesn't exist");
                m_db_desc = m_db_name;
            }
        } else if (name == "RESULTSET") {
            m_max_result_size = a.number("MAX_RESULT_SIZE");
            m_set_limit = a.number("SET_SIZE");
            m_reuse_set = a.flag("REUSE");
            // A negative count is raised to 0, so -3 is stored as 0.
            m_temp_tables = std::max(0, a.number("TEMPORARY_TABLES"));
        } else if (name == "ACCESSLIST") {
            std::string ip;
            if (!a.requireText("IP", "ACCESSLIST - IP doesn't exist", ip)) break;
            ip = trimmed(ip, kBlankSpace);
            // Gathered in m_listed rather than in the final list, because the SERVER element with
            // the administrator's address may still follow. finishAccessList joins the two after
            // the loop.
            m_listed.emplace_back(ip, a.flag("ADMIN"));
        } else if (name == "USERWEIGHTSECTION") {
            std::string section;
            if (!a.requireText("NAME", "User Wegith section - Name doesn't exist", section)) break;
            const std::string method = a.text("METHOD");
            // The comparison is exact, so a missing METHOD, or one written as "log", gives the
            // constant weight.
            const int m = method == "LOG"    ? USER_WEIGHT_LOG
                          : method == "ROOT" ? USER_WEIGHT_ROOT
                                             : USER_WEIGHT_CONSTANT;
            m_user_weight_secs.emplace_back(trimmed(section, kBlankSpace), m);
        } else if (name == "RETRIEVE") {
            m_pruning_limit = Conversion::StrToUInt(a.text("PRUNING_SIZE"));
            m_max_sorting_size = a.number("MAX_SORTING_SIZE");
            say(" config-sorting:" + std::to_string(m_max_sorting_size));
            m_max_query_size = a.number("MAX_QUERY_SIZE");
            m_max_asterisk_size = a.number("MAX_ASTERISK_QUERY_SIZE");
            // An absent length keeps the member's existing value. The number settings around it
            // are assigned without such a test, so their absence overwrites what was there.
            if (!a.text("MAX_ASTERISK_QUERY_LENGTH").empty())
                m_max_asterisk_length = a.number("MAX_ASTERISK_QUERY_LENGTH");
            m_max_doc_list_size = a.number("MAX_DOCUMENT_LIST_SIZE");
            m_length_norm = a.text("DOCUMENT_LENGTH_NORMALIZATION");
            m_user_query_browser = a.flag("USER_QUERY_BROWSER");
            TrimmingByDelim(trimmed(a.text("USER_WEIGHTING_SECTIONS"), kBlankSpace), ' ', m_user_weighting_secs);
            m_thesaurus_files = a.text("QUERY_THESAURUS_FILES");
            m_search_priority = a.number("SEARCH_PRIORITY");
            m_max_groupby_size = a.number("MAX_GROUPBY_SIZE");
        } else if (name == "DEFINESECTION") {
            m_author_sec = a.text("AUTHOR_SECTION");
            m_job_sec = a.text("JOB_SECTION");
            m_topic_sec = a.text("TOPIC_SECTION");
            m_title_sec = a.text("TITLE_SECTION");
            m_abstract_sec = a.text("ABSTRACT_SECTION");
        } else if (name == "MEMORYDB") {
            m_memory_filtering = a.flag("MEMORY_FILTERING_MODE");
            m_additional_memory = a.number("ADDITIONAL_MEMORY_SIZE");
            // The sections are child elements, so they need a walk of their own; text and comments
            // between them are passed over.
            for (xercesc::DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
                if (dom.GetNodeType(c) != xercesc::DOMNode::ELEMENT_NODE) continue;
                if (dom.GetNodeName(c) != "MEMORYSECTION") {
                    // A file whose memory settings cannot be read whole is
                    // refused: the elements after it (the access list among
                    // them) would go unread.
                    a.fail("Invalid MemoryDB Option");
                    break;
                }
                DUAttribute s;
                dom.GetAttributes(c, s);
                const std::string section = trimmed(s.getValue("NAME"), kBlankSpace);
                // The first entry for a section name wins; later ones with the same name are
                // ignored, even if their targets differ.
                if (m_memory_sections.count(section)) continue;
                memoryGroupList_t targets;
                const std::string tables = trimmed(s.getValue("TARGET_TABLES"), kLineSpace);
                // Tables take precedence: TARGET_SCHEMAS is read only when TARGET_TABLES is empty.
                // m_by_schema records which kind of name m_target_names holds, so the two must be
                // set together.
                if (tables.empty()) {
                    targets.m_by_schema = true;
                    TrimmingByDelim(trimmed(s.getValue("TARGET_SCHEMAS"), kLineSpace), ' ', targets.m_target_names);
                } else {
                    TrimmingByDelim(tables, ' ', targets.m_target_names);
                }
                m_memory_sections[section] = targets;
            }
            // The break inside the child loop ends only that loop; this one carries the refusal on
            // to the loop over the elements.
            if (a.stopped) break;
        } else {
            say("bad element name 1-> " + name);
            return SERVER_CONFIG_STOPPED;
        }
    }
    finishAccessList();
    return stopped ? SERVER_CONFIG_STOPPED : 0;
}

// Rebuilds the list from nothing, so the constructor's default entry does not survive a parse. The
// administrator's address comes first with the admin right. A listed entry with the same text is
// dropped, so an ACCESSLIST element without ADMIN cannot add a second, conflicting entry for it.
// Without an administrator's address or listed entries the list ends empty.
void ServerConfig::finishAccessList() {
    m_access_list.clear();
    if (!m_admin_address.empty()) m_access_list.emplace_back(m_admin_address, true);
    for (const AccessRight& e : m_listed)
        if (m_admin_address.empty() || e.m_ip_pattern != m_admin_address) m_access_list.push_back(e);
}

// Needs m_db_dir, so it belongs after parsing; without it the result is 1. A second call adds no
// second slash.
int ServerConfig::NormalizeDBPath() {
    if (m_db_dir.empty()) return 1;
    if (m_db_dir.back() != '/') m_db_dir += '/';
    say("DATABASE _DIRECTORY :[" + m_db_dir + "]");
    return 0;
}

// Joins the database directory, the program's base name and the port. With directory "/data",
// program "/usr/bin/qd" and port 5000 the path is "/data/qd5000.pid". The port keeps servers
// sharing a directory apart, so it must be set before this call.
int ServerConfig::CreatePidPath(const std::string& program) {
    if (m_db_dir.empty()) return 1;
    const size_t slash = program.rfind('/');
    const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    // The slash is added only when absent, so the result is the same before and after
    // NormalizeDBPath. back() is valid because an empty directory returned above.
    m_pid_path = m_db_dir + (m_db_dir.back() == '/' ? "" : "/") + base + std::to_string(m_port_no) + ".pid";
    return 0;
}

// The argument is ignored: the log path is the database directory itself, ending in a slash, with
// no file name.
int ServerConfig::CreateLogPath(const std::string&) {
    if (m_db_dir.empty()) return 1;
    m_log_path = m_db_dir + (m_db_dir.back() == '/' ? "" : "/");
    return 0;
}
