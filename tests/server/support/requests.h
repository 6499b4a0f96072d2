// Request records for the handler tests: schema command documents,
// documents and XML nodes from name/value pairs, and one exchange that
// answers the Process name with the parsed answer record.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "support/server_fixture.h"

namespace server_test {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Table schema "S": ID QCHAR[16] INDEX_AS_IS as primary key, BODY QSTRING
// INDEX_BY_TOKEN.
extern const std::string kKeyedSchema;

// Table schema "N" of XML documents: TITLE QSTRING INDEX_BY_TOKEN and the
// node text DOCUMENT.
extern const std::string kNodeSchema;

// A node of an XML-node append batch; links are relative to the batch (1
// is its first node).
CXML_node_t BatchNode(short table_id, const std::string& recid, const std::string& parent, const std::string& next,
                      const std::string& prev, const std::string& child, const std::string& level,
                      const std::string& title, const std::string& header, const std::string& text,
                      const std::string& tail);

// A node named by its table id and node id only.
CXML_node_t NodeId(short table_id, uint32_t node_id);

// Applies the table-schema and table commands of the body to the volume
// while no server runs (the tables then exist in every worker); 0 or the
// first failing code.
int CreateTables(const Volume& v, const std::string& body);

// Appends the documents to the table while no server runs; 0 or the first
// failing code.
int AppendDocuments(const Volume& v, const std::string& table, const std::vector<Pairs>& docs);
// The same for several tables in one opening of the database, table by
// table in the order given.
int AppendDocuments(const Volume& v, const std::vector<std::pair<std::string, std::vector<Pairs>>>& tables);

// The DATABASESCHEMA document around the commands.
std::string Commands(const std::string& body);
std::vector<Csection_t> Sections(const Pairs& pairs);
Cdocument_t Document(short table_id, uint32_t id, const Pairs& pairs);
// A display entry of a page request: the section, its highlight method and
// tags, its summary method and length.
Cdisplay_t Display(const std::string& section, int method, const std::string& start_tag, const std::string& end_tag,
                   int summary = 0, uint32_t length = 0);

struct Answer {
    std::string process;
    Cparameter_t record;
};

Answer Send(const Volume& v, const std::string& name, const Cparameter_t& request);
// PROCESS_DATABASE_SCHEMA of the commands.
Answer Schema(const Volume& v, const std::string& body);
Answer Documents(const Volume& v, const std::string& name, const std::vector<Cdocument_t>& docs,
                 const std::vector<std::string>& tables = {});
// RETRIEVE of the query over the tables under the model.
Answer Retrieve(const Volume& v, const std::vector<std::string>& tables, const std::string& query, int method = 0);

// What a client sees of a RETRIEVE over table T: the Process name (and,
// under the vector-boolean model, "/" and that of the request for the
// first ten of its set), the totals, and those ten documents without
// their texts (ids, tables and weights).
struct RetrievalSeen {
    std::string process;
    uint32_t total = 0, estimated = 0;
    std::vector<Cdocument_t> page;
    bool operator==(const RetrievalSeen&) const = default;
};
RetrievalSeen AskFirstPage(const Volume& v, const std::string& query, int method);

}  // namespace server_test
