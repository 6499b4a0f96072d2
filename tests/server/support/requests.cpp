/*
 * Builds the request records and schema texts that handler tests use, and applies them in two
 * ways. CreateTables and AppendDocuments work on the volume directory through DataManager in the
 * test process, so they fit the time before a server starts. The other path fills a Cparameter_t,
 * and Send passes it to Ask on the volume's port and returns the Process name with the parsed
 * record. Both paths wrap schema commands with Commands, so the same body text can be given to
 * CreateTables or to Schema.
 */
#include "support/requests.h"

#include "dm/data_manager.h"
#include "schema/database_schema.h"

namespace server_test {

const std::string kKeyedSchema =
    "<CreateTableSchema name=\"S\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/></CreateTableSchema>";

const std::string kNodeSchema =
    "<CreateTableSchema name=\"N\" use-aux-db=\"no\" doc-type=\"XML\">"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/></CreateTableSchema>";

// The parameters run next, then prev, while the sections below are listed previous first. All of
// them are strings, so two swapped arguments still compile and only show up as wrong links.
CXML_node_t BatchNode(short table_id, const std::string& recid, const std::string& parent, const std::string& next,
                      const std::string& prev, const std::string& child, const std::string& level,
                      const std::string& title, const std::string& header, const std::string& text,
                      const std::string& tail) {
    CXML_node_t n;
    n.table_id = table_id;
    n.sections = Sections({{"SYS.RECID", recid},
                           {"SYS.PARENT", parent},
                           {"SYS.PREVIOUS", prev},
                           {"SYS.NEXT", next},
                           {"SYS.FIRSTCHILD", child},
                           {"SYS.LEVEL", level},
                           {"TITLE", title},
                           {"SYS.HEADER", header},
                           {"SYS.TAIL", tail},
                           {"DOCUMENT", text}});
    return n;
}

// Sets the id in system_section and leaves the sections empty, unlike BatchNode, which passes its
// system values as named sections.
CXML_node_t NodeId(short table_id, uint32_t node_id) {
    CXML_node_t n;
    n.table_id = table_id;
    n.system_section.node_id = node_id;
    return n;
}

// Parses the whole body before the database is opened, so a body that does not parse changes
// nothing. Commands run in the order given, and a command of another type is passed over without
// an error.
int CreateTables(const Volume& v, const std::string& body) {
    std::vector<database_schema_t> commands;
    if (int rc = ParseSchemaCommandText(Commands(body), commands); rc != 0) return rc;
    DataManager dm(v.db, true);
    if (int rc = dm.OpenDatabase("db"); rc != 0) return rc;
    int rc = 0;
    for (const database_schema_t& c : commands) {
        if (rc == 0 && c.type == DS_MAKE_TABLE_SCHEMA)
            rc = dm.CreateTableSchema(c.table_schema.schema_name, c.table_schema.tschema);
        if (rc == 0 && c.type == DS_MAKE_TABLE) {
            rc = dm.CreateTable(c.table.table_name, c.table.with_schema, c.table.alias);
            // Opening and closing the new table once makes a table that cannot be opened fail here
            // instead of later in a test.
            if (rc == 0) rc = dm.OpenTable(c.table.table_name, true);
            if (rc == 0) rc = dm.CloseTable();
        }
    }
    // Runs after a failed command too. An earlier code wins over the code of closing, which is
    // returned only when all else gave 0.
    const int closed = dm.CloseDatabase();
    return rc != 0 ? rc : closed;
}

int AppendDocuments(const Volume& v, const std::string& table, const std::vector<Pairs>& docs) {
    return AppendDocuments(v, {{table, docs}});
}

int AppendDocuments(const Volume& v, const std::vector<std::pair<std::string, std::vector<Pairs>>>& tables) {
    DataManager dm(v.db, true);
    if (int rc = dm.OpenDatabase("db"); rc != 0) return rc;
    int rc = 0;
    for (const auto& [table, docs] : tables) {
        if (rc != 0) break;
        rc = dm.OpenTable(table, true);
        if (rc != 0) break;
        for (std::size_t k = 0; rc == 0 && k < docs.size(); ++k) {
            std::vector<section_t> sections;
            for (const auto& [name, value] : docs[k]) sections.emplace_back(name, value);
            q_rec_t id = 0;
            // The id handed back is not kept. The first failing document ends the inner loop, and
            // documents appended before it are not taken back here.
            rc = dm.OnlineAppendDocument(sections, id);
        }
        // CloseTable stands in the initializer, so it runs even after a failed append. The
        // condition only decides whether its code is kept, which leaves the first failure in rc.
        if (const int closed = dm.CloseTable(); rc == 0) rc = closed;
    }
    const int closed = dm.CloseDatabase();
    return rc != 0 ? rc : closed;
}

// The body goes in as it is, without escaping, so it must already be well-formed XML.
std::string Commands(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>" + body + "</DATABASESCHEMA>";
}

std::vector<Csection_t> Sections(const Pairs& pairs) {
    std::vector<Csection_t> out;
    for (const auto& [name, value] : pairs) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        out.push_back(s);
    }
    return out;
}

Cdocument_t Document(short table_id, uint32_t id, const Pairs& pairs) {
    Cdocument_t d;
    d.table_id = table_id;
    d.document_id = id;
    d.sections = Sections(pairs);
    return d;
}

Cdisplay_t Display(const std::string& section, int method, const std::string& start_tag, const std::string& end_tag,
                   int summary, uint32_t length) {
    Cdisplay_t d;
    d.section_name = section;
    d.highlight_method = method;
    d.start_tag = start_tag;
    d.end_tag = end_tag;
    d.summary_method = summary;
    d.summary_length = length;
    return d;
}

// When no answer could be read, process is empty and record is a default one, because Ask clears
// it first.
Answer Send(const Volume& v, const std::string& name, const Cparameter_t& request) {
    Answer a;
    a.process = Ask(v.port, name, request, a.record);
    return a;
}

Answer Schema(const Volume& v, const std::string& body) {
    Cparameter_t r;
    r.schema_text = Commands(body);
    return Send(v, "PROCESS_DATABASE_SCHEMA", r);
}

Answer Documents(const Volume& v, const std::string& name, const std::vector<Cdocument_t>& docs,
                 const std::vector<std::string>& tables) {
    Cparameter_t r;
    r.documents = docs;
    r.table_namelist = tables;
    return Send(v, name, r);
}

Answer Retrieve(const Volume& v, const std::vector<std::string>& tables, const std::string& query, int method) {
    Cparameter_t r;
    r.table_namelist = tables;
    r.query = query;
    r.method = method;
    return Send(v, "RETRIEVE", r);
}

// Table T must have a section named ID, since the page request asks for it. The totals and the set
// id are copied out before the second Send, which overwrites the answer they come from.
RetrievalSeen AskFirstPage(const Volume& v, const std::string& query, int method) {
    RetrievalSeen s;
    Answer a = Retrieve(v, {"T"}, query, method);
    s.process = a.process;
    s.total = a.record.total_df;
    s.estimated = a.record.estimated_total_df;
    // A failed RETRIEVE, or a model other than 2, ends here with an empty page and no "/" in
    // process.
    if (a.process != "RETRIEVE_RESPONSE" || method != 2) return s;
    Cparameter_t page;
    page.set_id = a.record.set_id;
    page.counter = 10;
    page.section_namelist = {"ID"};
    a = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
    s.process += "/" + a.process;
    for (Cdocument_t d : a.record.documents) {
        d.sections.clear();
        s.page.push_back(d);
    }
    return s;
}

}  // namespace server_test
