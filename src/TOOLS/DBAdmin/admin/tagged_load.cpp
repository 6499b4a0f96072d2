// The tagged-text load command (see load_commands.h).
//
// Rejected documents go to the error file "error_" + the data file's base
// name (or "error_" + table + ".txt" for a data file named without a
// directory) in the working directory, as records that can be corrected and
// loaded again (format: loader/text_parser.h).
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include "dm/check_doc.h"
#include "load_commands.h"
#include "load_frame.h"
#include "loader/document_feed.h"
#include "loader/loader_schema.h"
#include "loader/text_parser.h"
#include "share/base64.h"
#include "share/file_util.h"
#include "share/index_type.h"
#include "share/stopwatch.h"

namespace {

const LoadTexts kTexts = {"Directory you specify does not exist : ", "Check your schema file ",
                          "WARNING!!! Please Check If Your Server Is \"On\" State ... "};

// The system sections of an XML table, added to its structure once a run.
const char* const kXmlSystemSections[] = {"SYS.RECID", "SYS.HEADER",     "SYS.TAIL",   "SYS.MERGE",
                                          "SYS.TYPE",  "SYS.LEVEL",      "SYS.PARENT", "SYS.PREVIOUS",
                                          "SYS.NEXT",  "SYS.FIRSTCHILD", "SYS.ORDER",  "SYS.DATE"};

std::string error_file_name(const std::string& file_name, const std::string& table) {
    const size_t slash = file_name.rfind('/');
    if (slash == std::string::npos) return "error_" + table + ".txt";
    return "error_" + file_name.substr(slash + 1);
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A BLOB value names a file; only regular files inside the data file's
// directory tree are read, so that a data file cannot pull in other files
// the operator may read. 0, or -1 when the file is not such a file.
int read_blob_file(const std::string& data_file, const std::string& path, std::string& contents) {
    char* base = realpath(directory_of(data_file).c_str(), nullptr);
    char* real = realpath(path.c_str(), nullptr);
    bool inside = false;
    if (base != nullptr && real != nullptr) {
        std::string prefix = base;
        if (prefix != "/") prefix += "/";
        struct stat st;
        inside = std::strncmp(real, prefix.c_str(), prefix.size()) == 0 && stat(real, &st) == 0 && S_ISREG(st.st_mode);
    }
    std::free(base);
    std::free(real);
    if (!inside) return -1;
    FileUtil fu;
    return fu.ReadFile(path, contents);
}

// The operator's answer about a rejected document: true to go on (the
// document is counted), false to stop the command.
bool ask_operator(bool& iforce) {
    std::cout << "Skip All(a), Skip(y), Stop(n) ? : " << std::flush;
    char answer = 0;
    if (!(std::cin >> answer)) return false;
    if (answer == 'a' || answer == 'A') {
        iforce = true;
        return true;
    }
    return answer == 'y' || answer == 'Y';
}

// One load of the schema's entries into an open database.
class TaggedLoad {
public:
    TaggedLoad(LoaderSchema& schema, DataManager& dm, bool force) : m_schema(schema), m_dm(dm), m_force(force) {}
    // 0, or the command's result.
    int Run(std::string& desc);

private:
    int loadEntry(const loader_map_t& entry, const std::string& nxt_table_name, std::string& desc);
    // 0 to go on with the next document, 1 at the end of the file, or the
    // command's result.
    int loadDocument(TextParser& parser, DocumentFeed& feed, const loader_map_t& entry, const doc_struct_t& doc,
                     CheckDoc& check);
    // After a rejected document: 0 to go on, else `code`.
    int rejected(int code, const char* question);
    int replaceBlobs(const std::string& data_file, std::vector<section_t>& sections, const CheckDoc& check,
                     std::string& failed_path);

    LoaderSchema& m_schema;
    DataManager& m_dm;
    bool m_force;
    std::string m_pre_table_name;
    JobLock m_job_lock;
    std::string m_err_file;
    int m_count = 0;
    q_rec_t m_first_docid = 0;
    LoadProgress m_progress;
};

int TaggedLoad::Run(std::string& desc) {
    return ForEachEntry(m_schema.m_loader_map, [&](const loader_map_t& entry, const std::string& next) {
        return loadEntry(entry, next, desc);
    });
}

int TaggedLoad::loadEntry(const loader_map_t& entry, const std::string& nxt_table_name, std::string& desc) {
    const std::string& table = entry.table_name;
    m_err_file = error_file_name(entry.file_name, table);
    const int idx = m_schema.FindStruct(entry.struct_name);
    if (idx < 0) {
        DBAdminError::PrintErrorMsg(-5051, "ERROR: doc-structure is not defined!! - " + entry.struct_name);
        return -2;
    }
    doc_struct_t& doc = m_schema.m_doc_struct[static_cast<size_t>(idx)];

    int rc = 0;
    if (table != m_pre_table_name) {
        rc = OpenLoadTable(m_dm, m_job_lock, m_schema.m_volume_dir, m_schema.m_database_name, table,
                           "LOCKFILE : for loading bulk documents");
        if (rc != 0) return rc;
    }
    const bool xml_type = m_dm.IsXmlTableType();
    if (xml_type) {
        for (const char* section : kXmlSystemSections) doc.add("#" + std::string(section) + "=", section);
        doc.set_xml_tag();
    }

    TextParser parser;
    rc = parser.InitParser(entry.file_name, entry.encoding);
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "filename : '" + entry.file_name + "'");
        return rc;
    }
    m_count = 0;
    m_first_docid = 0;
    std::string elapsed;
    {
        // The file is read while its documents are stored; the reading ends
        // with the load of the file, stopped or not.
        DocumentFeed feed(parser, doc, entry.encoding);
        rc = TimedLoad(m_dm, m_progress, entry.file_name, table, m_count, elapsed,
                       [&](CheckDoc& check) { return loadDocument(parser, feed, entry, doc, check); });
    }
    if (rc != 0) return rc;
    desc += " Time for loading documents[" + entry.file_name + ":" + std::to_string(m_count) + "] to '" + table +
            "' table " + ": " + elapsed + "\n";
    std::cout << std::endl;
    parser.CloseParser();

    if (xml_type && m_first_docid != 0) {
        std::vector<q_rec_t> roots;
        rc = m_dm.BulkMergeGetRoots(roots);
        if (rc != 0) {
            DBAdminError::PrintErrorMsg(rc, "error in BulkMergeGetRoots!!");
            return rc;
        }
        bool merged = false;
        rc = m_dm.BulkMergeTree(roots, m_first_docid, merged);
        if (rc != 0) {
            DBAdminError::PrintErrorMsg(rc, "error in BulkMergeTree!!");
            return rc;
        }
    }
    if (nxt_table_name != table &&
        CloseLoadTable(m_dm, m_job_lock, table, "file[" + m_job_lock.path() + "] deletion failed: ") != 0)
        return -5;
    m_pre_table_name = table;
    return 0;
}

int TaggedLoad::rejected(int code, const char* question) {
    if (!m_force) {
        // No store stays held while the operator decides.
        m_dm.PauseBulkLoad();
        std::cout << question;
        if (!ask_operator(m_force)) return code;
    }
    ++m_count;
    return 0;
}

int TaggedLoad::replaceBlobs(const std::string& data_file, std::vector<section_t>& sections, const CheckDoc& check,
                             std::string& failed_path) {
    if (!check.HasDataType(QTYPE_QBLOB)) return 0;
    for (section_t& s : sections) {
        int type = 0;
        if (check.GetDataType(s.secName, type) != 0 || type != QTYPE_QBLOB) continue;
        std::string contents;
        if (read_blob_file(data_file, s.secVal, contents) != 0) {
            failed_path = s.secVal;
            return -5600;
        }
        ap_base64encode_string(s.secVal, contents);
        s.secLen = static_cast<int32_t>(s.secVal.size());
    }
    return 0;
}

int TaggedLoad::loadDocument(TextParser& parser, DocumentFeed& feed, const loader_map_t& entry,
                             const doc_struct_t& doc, CheckDoc& check) {
    const std::string& border = doc.border_string;
    FedDocument& fed = feed.Next();
    const std::string& document = fed.document;
    int rc = fed.read_rc;
    if (rc == TextParser::BORDER_STRING_NOT_FOUND) {
        std::cout << "\nWARNING : Border_string[" << border << "] not found...\n";
        return 1;
    }
    if (rc == TextParser::NO_MORE_DOCUMENT) return 1;
    if (rc != 0) {
        std::cout << "e(GetNextDocument) = " << rc << std::endl;
        return 0;
    }

    std::vector<section_t>& sections = fed.sections;
    const std::string& err_log = fed.err_log;
    rc = fed.split_rc;
    if (rc == TextParser::NO_SPLIT_RESULT) {
        // Nothing but blanks between two border lines is no document; a text
        // without any tag of its structure is kept in the error file.
        if (!is_blank(document)) {
            parser.WriteDocument(m_err_file, border, entry.encoding, document,
                                 "No tag of the document structure was found...");
            std::cout << "\nWARNING : the document has no tag of its structure ....\n";
        }
        ++m_count;
        return 0;
    }
    if (rc == TextParser::TOO_MANY_TAGS) {
        parser.WriteDocument(m_err_file, border, entry.encoding, document, err_log);
        return rejected(TextParser::TOO_MANY_TAGS, "\nERROR : the doucment has Too many tags ....\n");
    }

    std::string blob_path;
    rc = replaceBlobs(entry.file_name, sections, check, blob_path);
    if (rc != 0) {
        std::cout << "\nWARNING!!: Cannot read a BLOB file - [" << blob_path << "]" << std::endl;
        parser.WriteSections(m_err_file, border, entry.encoding, sections,
                             "Cannot read a BLOB file - [" + blob_path + "]");
        return rejected(rc, "\nERROR : the document included some errors....\n");
    }

    rc = check.Check(sections);
    if (rc != 0) {
        std::cout << std::endl;
        DBAdminError::PrintErrorMsg(rc, check.m_errmsg);
        parser.WriteSections(m_err_file, border, entry.encoding, sections, check.m_errmsg);
        return rejected(rc, "\nERROR : the document included some errors....\n");
    }

    q_rec_t docid = 0;
    rc = m_dm.BulkInsertDocument(sections, docid);
    if (rc == 0) {
        ++m_count;
        if (m_count % 100 == 0) m_progress.Show(m_count);
        if (m_first_docid == 0) m_first_docid = docid;
        return 0;
    }
    DBAdminError::PrintErrorMsg(rc, m_dm.m_errmsg);
    parser.WriteSections(m_err_file, border, entry.encoding, sections, m_dm.m_errmsg);
    if (rc == -5403 || rc == -5406) return rejected(rc, "\nERROR : the doucment was duplicated....\n");
    return rc;
}

}  // namespace

int ProcessLoaderSchema(const std::string& xml_schema_filename, bool force, std::string& desc) {
    LoaderSchema schema;
    int rc = schema.ParseLoaderSchema(xml_schema_filename);
    if (rc != 0) {
        DBAdminError::PrintLSErrorMsg(xml_schema_filename, rc, schema.GetErrMsg());
        return rc;
    }
    return RunLoadCommand(schema, xml_schema_filename, kTexts, [&](DataManager& dm) {
        TaggedLoad load(schema, dm, force);
        return load.Run(desc);
    });
}
