// Reading a database schema command document into its command list.
#include "share/diagnostics.h"
#include "schema/database_schema.h"

#include <fstream>

#include "schema/section_definition.h"
#include "schema/system_sections.h"
#include "share/Conversion.h"
#include "share/QuarvelDomParser.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/index_type.h"
#include "share/string_util.h"

namespace {

// DOM node type codes.
const int kElement = 1;
const int kText = 3;
// Kept apart from text because the two are treated differently: a user area accepts both, while
// directly under the root text is skipped and a CDATA section is refused with -5031.
const int kCData = 4;
const int kComment = 8;

// A stop-word line longer than this ends the reading of its file.
const std::size_t kMaxStopwordLine = 8190;

const char* const kNullSection = "_NULL_SECTION_";

// Numbers as a stream extraction reads them, kept in the stored width: the
// value wraps (a negative START becomes a large unsigned one, a TABLE-ID
// keeps its low 16 bits).
uint32_t read_uint32(const std::string& v) { return static_cast<uint32_t>(Conversion::StrToLong(v)); }
// The cast to 16 bits is signed: 40000 comes back as -25536 and 70000 as 4464.
int read_table_id(const std::string& v) { return static_cast<int16_t>(Conversion::StrToLong(v)); }

const XERCES_CPP_NAMESPACE::DOMNode* first_child(const XERCES_CPP_NAMESPACE::DOMNode* n) { return n->getFirstChild(); }
const XERCES_CPP_NAMESPACE::DOMNode* next(const XERCES_CPP_NAMESPACE::DOMNode* n) { return n->getNextSibling(); }

// The indexing options that basic and virtual sections share: delimiter and
// delete characters (present even when empty), the range (numeric or
// refused with -5015) and the five flags, each read only when given.
int read_index_options(DUAttribute& attrs, section_options_t& sec, std::string& errmsg) {
    if (attrs.exist("DELIMIT-CHARS")) sec.set_delimit_chars(attrs.getIValue("DELIMIT-CHARS"));
    if (attrs.exist("DELETE-CHARS")) sec.set_delete_chars(attrs.getIValue("DELETE-CHARS"));
    if (attrs.exist("RANGE-START")) {
        const std::string v = attrs.getIValue("RANGE-START");
        // Both callers return this code at once and drop their local section, so options stored
        // before the refusal never reach the schema.
        if (sec.set_range_start(v) != 0) {
            errmsg += "'" + v + "' is not a numeric form";
            return -5015;
        }
    }
    if (attrs.exist("RANGE-END")) {
        const std::string v = attrs.getIValue("RANGE-END");
        if (sec.set_range_end(v) != 0) {
            errmsg += "'" + v + "' is not a numeric form";
            return -5015;
        }
    }
    // A flag that is not given keeps the value the section object was built with, which is why
    // presence is asked before each setter.
    if (attrs.exist("USE-STEMMING")) sec.set_use_stemming(attrs.getValueBoolean("USE-STEMMING"));
    if (attrs.exist("REMOVE-STOPWORD")) sec.set_remove_stopword(attrs.getValueBoolean("REMOVE-STOPWORD"));
    if (attrs.exist("HANJA-TO-HANGUL")) sec.set_hanja_to_hangul(attrs.getValueBoolean("HANJA-TO-HANGUL"));
    if (attrs.exist("USE-INDEX-BIGRAM")) sec.set_use_index_bigram(attrs.getValueBoolean("USE-INDEX-BIGRAM"));
    if (attrs.exist("INDEX-REMOVE-ELEMENT-TAG"))
        sec.set_remove_element_tag(attrs.getValueBoolean("INDEX-REMOVE-ELEMENT-TAG"));
    return 0;
}

}  // namespace

// The keyword sets are filled once, here, and clear() leaves them alone, so they hold for every
// document this object reads. The section checks receive them as the accepted DATA-TYPE and
// INDEX-TYPE words.
DatabaseSchema::DatabaseSchema() {
    // The keywords of the system's one type table.
    for (int c = QTYPE_QINT; c <= QTYPE_QEVAL; ++c) m_data_types.insert(DataTypeName(c));
    for (int c = IDX_DO_NOT_INDEX; c <= IDX_INDEX_AS_COUNT; ++c) {
        // A code in this range that has no name is left out, so that the empty string does not
        // become an accepted keyword.
        const std::string name = IndexTypeName(c);
        if (!name.empty()) m_index_types.insert(name);
    }
    clear();
}

DatabaseSchema::~DatabaseSchema() = default;

// Both parse entries call this first. The processing methods mostly append to m_errmsg and
// m_unread_attrs, so without it the findings of one document would show up in the report on the
// next.
void DatabaseSchema::clear() {
    m_errmsg.clear();
    m_unread_attrs.clear();
    m_database_schema.clear();
}

// An empty file and an unreadable one both end in -2, because parseText refuses empty text before
// it builds a parser.
int DatabaseSchema::ParseDatabaseSchemaFile(const std::string& filename, StopwordFiles stopwords) {
    clear();
    std::string text;
    // An unreadable file (a directory) parses as an empty one: refused.
    if (FileUtil().ReadFile2(filename, text) != 0) text.clear();
    return parse(std::move(text), true, stopwords);
}

// Differs from the file entry in how failures are told: a text the XML parser refuses gives -5001
// here, with the parser's message kept for GetErrMsg.
int DatabaseSchema::ParseDatabaseSchemaBuffer(const std::string& buffer, StopwordFiles stopwords) {
    clear();
    return parse(buffer, false, stopwords);
}

int DatabaseSchema::parse(std::string text, bool from_file, StopwordFiles stopwords) {
    // Stored before reading starts, because processStopword consults it from deep inside the tree
    // walk.
    m_stopword_files_allowed = stopwords == STOPWORD_FILES_READ;
    const int rc = parseText(text, from_file);
    // A refused document leaves no commands behind, so that no caller can
    // carry out the part of it read before the failure.
    if (rc != 0) m_database_schema.clear();
    return rc;
}

// The text is converted to UTF-8, cut at a NUL, parsed into a DOM tree and walked from the root
// element down. CheckBasic and the report on unread attributes come last, since they need the
// finished command list and the attributes of all elements.
int DatabaseSchema::parseText(std::string& text, bool from_file) {
    if (text.empty()) return -2;
    std::string converted;
    convert_code_euckr2utf8(text, converted);
    // The file route hands the parser a C string, which ends at the first NUL, while the buffer
    // route passes an explicit size. Cutting here makes both see the same text.
    const std::size_t nul = converted.find('\0');
    if (nul != std::string::npos) converted.resize(nul);

    // Held in a member because the processing methods read node types, names, values and
    // attributes through it for the rest of the walk.
    dom_parser = std::make_unique<QuarvelDomParser>();
    // A buffer is a client's command text; a file is the operator's.
    const int prc = from_file ? dom_parser->CallXercesXMLParser(converted.c_str(), "XML_BUFFER")
                              : dom_parser->ParseClientBuffer(converted.data(), converted.size());
    if (prc != 0) {
        if (from_file) {
            // The operator's file keeps its codes (-1, -2) with no detail;
            // what the parser found wrong, and where, goes to standard
            // error so that the refusal is not a bare code.
            if (!dom_parser->m_errmsg.empty()) DiagnoseLine(DiagStream::Err, dom_parser->m_errmsg);
            return prc;
        }
        m_errmsg = dom_parser->m_errmsg;
        return -5001;
    }
    const XERCES_CPP_NAMESPACE::DOMDocument* doc = dom_parser->GetDocument();
    if (doc == nullptr) {
        if (from_file) return -1;
        m_errmsg = dom_parser->m_errmsg;
        return -5001;
    }
    // Has to be set before the walk below, since readAttributes passes this encoding on with every
    // element it reads.
    m_encoding = quarvel_xml_to_utf8(doc->getXmlEncoding());

    // These are the children of the document itself, not of the root. Comments beside the root are
    // skipped, while a processing instruction there is refused with -5031.
    for (const Node* n = first_child(doc); n != nullptr; n = next(n)) {
        const int type = dom_parser->GetNodeType(n);
        if (type == kComment) continue;
        const std::string name = dom_parser->GetNodeName(n);
        // A document type declaration is refused even when it bears the
        // root's name.
        if (type != kElement || name != "DATABASESCHEMA") {
            m_errmsg += " '" + name + "'";
            return -5031;
        }
        const int rc = processDatabaseSchema(n);
        if (rc != 0) return rc;
    }

    // A failure here takes precedence: unread attributes are reported only for a document that has
    // passed this check.
    int rc = CheckBasic();
    if (rc != 0) return rc;
    // Unread attributes do not stop the walk. They are gathered over the whole document and
    // refused together, so that one -5032 names them all; an entry FOO of a basic section appears
    // as "<BasicSection:FOO> ".
    if (!m_unread_attrs.empty()) {
        for (const std::string& e : m_unread_attrs) m_errmsg += "<" + e + "> ";
        return -5032;
    }
    return 0;
}

void DatabaseSchema::readAttributes(const Node* node, DUAttribute& attrs) {
    dom_parser->GetAttributes(node, attrs, m_encoding);
}

void DatabaseSchema::setUnreadAttrs(const std::string& label, const std::vector<std::string>& entries) {
    for (const std::string& e : entries) m_unread_attrs.push_back(label + ":" + e);
}

// Must be called after the getters of an element have run, because it asks attrs which attributes
// are still unread. The label tells the reader of the message which kind of element they belong
// to.
void DatabaseSchema::checkUnread(const std::string& label, DUAttribute& attrs) {
    std::vector<std::string> entries;
    if (attrs.getUnreads(entries)) setUnreadAttrs(label, entries);
}

// Appends one typed entry for each command element, so the list keeps the order of the document.
// The first failure ends the walk, and parse() then drops the entries already made.
int DatabaseSchema::processDatabaseSchema(const Node* root) {
    for (const Node* n = first_child(root); n != nullptr; n = next(n)) {
        const int type = dom_parser->GetNodeType(n);
        if (type == kText || type == kComment) continue;
        const std::string name = dom_parser->GetNodeName(n);
        if (type != kElement) {
            m_errmsg += " '" + name + "'";
            return -5031;
        }
        DUAttribute attrs;
        readAttributes(n, attrs);

        if (name == "CREATEDATABASE" || name == "USEDATABASE" || name == "DELETEDATABASE") {
            // The three database commands share one structure; only the type code stored with it
            // tells them apart.
            ds_database_t db;
            db.database_name = attrs.getValue("DATABASE-NAME");
            db.database_volume = attrs.getValue("VOLUME-DIR");
            if (name == "CREATEDATABASE") {
                m_database_schema.emplace_back(DS_CREATE_DATABSE, db);
                checkUnread("CreateDatabase", attrs);
            } else if (name == "USEDATABASE") {
                m_database_schema.emplace_back(DS_USE_DATABSE, db);
                checkUnread("UseDatabase", attrs);
            } else {
                m_database_schema.emplace_back(DS_DELETE_DATABSE, db);
                checkUnread("DeleteDatabase", attrs);
            }
        } else if (name == "CREATEUSERAREA") {
            std::string area;
            const int rc = processUserArea(n, area);
            if (rc != 0) return rc;
            m_database_schema.emplace_back(DS_CREATE_USER_AREA, area);
        } else if (name == "CREATETABLESCHEMA") {
            ds_table_schema_t ds;
            ds.schema_name = attrs.getValue("NAME");
            // Only "XML" gives true; another DOC-TYPE is not refused but gives false.
            // processTableSchema uses the result to choose the system sections.
            ds.tschema.type = attrs.getIValue("DOC-TYPE") == "XML";
            ds.tschema.alias = attrs.getIValue("ALIAS");
            const std::string aux = attrs.getValue("USE-AUX-DB");
            // On unless switched off: just the two spellings "no" and "NO" clear the flag, so "No"
            // or "false" leaves it set.
            ds.tschema.aux_flag = !(aux == "no" || aux == "NO");
            ds.tschema.df_in_segment = attrs.exist("SEGMENT-SIZE") ? read_uint32(attrs.getValue("SEGMENT-SIZE")) : 0;
            // ds is filled completely before it enters the list, so a table schema that fails
            // halfway adds no command.
            const int rc = processTableSchema(ds, n);
            if (rc != 0) return rc;
            m_database_schema.emplace_back(DS_MAKE_TABLE_SCHEMA, ds);
            checkUnread("CreateTableSchema", attrs);
        } else if (name == "DELETETABLESCHEMA") {
            ds_table_schema_t ds;
            ds.schema_name = attrs.getValue("NAME");
            m_database_schema.emplace_back(DS_DELETE_TABLE_SCHEMA, ds);
            checkUnread("DeleteTableSchema", attrs);
        } else if (name == "CREATETABLE") {
            const std::string table = attrs.getValue("TABLE-NAME");
            const std::string schema = attrs.getValue("WITH-SCHEMA");
            const std::string alias = attrs.getValue("ALIAS");
            const int id = read_table_id(attrs.getValue("TABLE-ID"));
            m_database_schema.emplace_back(DS_MAKE_TABLE, ds_table_t(table, schema, alias, id));
            checkUnread("CreateTable", attrs);
        } else if (name == "DELETETABLE") {
            m_database_schema.emplace_back(DS_DELETE_TABLE, ds_table_t(attrs.getValue("TABLE-NAME")));
            checkUnread("DeleteTable", attrs);
        } else if (name == "CREATESEQUENCE") {
            uint32_t start = read_uint32(attrs.getValue("START"));
            const std::string table = attrs.getValue("TABLE-NAME");
            const std::string seq = attrs.getValue("SEQ-NAME");
            // Sequences start at 1 or above, so a START of 0 is raised to 1 with a warning instead
            // of being refused. A negative START has already wrapped and is not caught here: -1
            // arrives as 4294967295 and is kept.
            if (start == 0) {
                Diagnose(DiagStream::Out, "WARNING !! the value of sequence[" + seq +
                                              "] will be set '1' because it should be greather than zero\n");
                start = 1;
            }
            m_database_schema.emplace_back(DS_CREATE_SEQUENCE, ds_sequence_t(table, seq, start));
            checkUnread("CreateSequence", attrs);
        } else {
            m_errmsg += " '" + name + "'";
            return -5031;
        }
    }
    return 0;
}

// Joins the text and CDATA pieces of the element, each trimmed, with a line feed between them: " a
// ", a comment and a CDATA section "b" give "a\nb". An element inside is refused with -5031.
int DatabaseSchema::processUserArea(const Node* node, std::string& area) {
    area.clear();
    for (const Node* n = first_child(node); n != nullptr; n = next(n)) {
        const int type = dom_parser->GetNodeType(n);
        if (type == kComment) continue;
        if (type != kText && type != kCData) {
            m_errmsg = "Bad usage under CreateUserArea";
            return -5031;
        }
        std::string piece = dom_parser->GetNodeValue(n);
        StringUtil::TrimString(piece, " \t\r\n");
        if (!area.empty()) area += '\n';
        area += piece;
    }
    return 0;
}

// Fills one table schema from its child elements. The blob and basic section maps are emptied
// first, since they describe the sections of a single table.
int DatabaseSchema::processTableSchema(ds_table_schema_t& ds, const Node* node) {
    m_blob_sections.clear();
    m_basic_sections.clear();
    Q_TABLE_SCHEMA& ts = ds.tschema;
    // System sections go in ahead of the document's own, and the loop below registers their names,
    // so that virtual and union sections can refer to them without a declaration in the document.
    append_system_sections(ts.type, ts.BS);
    for (const schema_system_section_t& s : schema_system_section_list(ts.type)) {
        m_bs_names_of_sections.push_back(s.name);
        m_basic_sections.emplace(s.name, "DO_NOT_INDEX");
    }

    // Declared outside the loop so that several STOPWORD elements add up: each one inserts into
    // this set, and ts.SW receives the total so far.
    std::set<std::string> stopwords;
    // A single pass in document order: a virtual or union section is checked against the names
    // registered up to that point, so the sections it uses have to be read before it.
    for (const Node* n = first_child(node); n != nullptr; n = next(n)) {
        if (dom_parser->GetNodeType(n) != kElement) continue;
        const std::string name = dom_parser->GetNodeName(n);
        int rc = 0;
        if (name == "PRIMARYKEY") {
            std::vector<std::string> key;
            processPrimaryKey(n, key);
            // Assigned, not appended: a later PRIMARYKEY element replaces the key of an earlier
            // one.
            ts.PK = key;
        } else if (name == "STOPWORD") {
            rc = processStopword(n, stopwords);
            if (rc != 0) return rc;
            ts.SW = stopwords;
        } else if (name == "BASICSECTION") {
            Basic_Section bs;
            rc = processBasicSection(n, bs);
            if (rc != 0) return rc;
            ts.BS.push_back(bs);
        } else if (name == "VIRTUALSECTION") {
            Virtual_Section vs;
            rc = processVirtualSection(n, vs);
            if (rc != 0) return rc;
            ts.VS.push_back(vs);
        } else if (name == "UNIONSECTION") {
            Union_Section us;
            rc = processUnionSection(n, us);
            if (rc != 0) return rc;
            ts.US.push_back(us);
        } else {
            m_errmsg += " '" + name + "'";
            return -5031;
        }
    }
    return 0;
}

// The names are split and stored as listed, without comparing them here with the declared
// sections. It returns 0 in every case, so the caller does not look at the result.
int DatabaseSchema::processPrimaryKey(const Node* node, std::vector<std::string>& key) {
    DUAttribute attrs;
    readAttributes(node, attrs);
    key = schema_split_list(attrs.getValue("SECTIONS"));
    checkUnread("PrimaryKey", attrs);
    return 0;
}

int DatabaseSchema::processStopword(const Node* node, std::set<std::string>& words) {
    DUAttribute attrs;
    readAttributes(node, attrs);
    const std::string path = attrs.getValue("FILE");
    checkUnread("Stopword", attrs);
    // Decided before the path is looked at, so the refusal is the same whether or not the file
    // exists.
    if (!m_stopword_files_allowed) {
        m_errmsg += " '" + path + "' (stop-word files are not read for this request)";
        return -5030;
    }
    std::ifstream in;
    // A path that fails the check leaves the stream closed, so the one test below covers both a
    // refused path and a failed open.
    if (FileUtil::CheckInputFile(path, true) == 0) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        m_errmsg += " '" + path + "'";
        return -5030;
    }
    std::string line;
    while (std::getline(in, line)) {
        // A line of 8190 bytes is still taken; one of 8191 ends the reading. The words before it
        // are kept and the element counts as read, with result 0.
        if (line.size() > kMaxStopwordLine) break;
        std::string word;
        // Stop-word files are in EUC-KR. The words are stored in UTF-8, the encoding parseText
        // gives the document's own text.
        EUCKR_TO_UTF8(line, word);
        words.insert(word);
    }
    return 0;
}

// Attributes are gathered in a local section and checked as a whole. Only after the check has
// passed are out filled and the name registered, so a refused section leaves no name for later
// sections to find.
int DatabaseSchema::processBasicSection(const Node* node, Basic_Section& out) {
    DUAttribute attrs;
    readAttributes(node, attrs);
    section_basic_t sec;
    sec.set_sec_name(attrs.getValue("NAME"));
    sec.set_alias(attrs.getIValue("ALIAS"));
    sec.set_data_type(attrs.getIValue("DATA-TYPE"));
    sec.set_index_type(attrs.getIValue("INDEX-TYPE"));
    const int orc = read_index_options(attrs, sec, m_errmsg);
    if (orc != 0) return orc;
    sec.set_default_value(attrs.getValue("DEFAULT-VALUE"));

    const int rc = sec.check(m_data_types, m_index_types, m_blob_sections, m_errmsg);
    if (rc != 0) return rc;
    sec.getSection(out);
    // emplace leaves an existing entry as it is, so a section bearing a system section's name does
    // not change the value stored for that name.
    m_basic_sections.emplace(sec.sec_name, sec.data_type);
    m_bs_names_of_sections.push_back(sec.sec_name);
    checkUnread("BasicSection", attrs);
    return 0;
}

int DatabaseSchema::processVirtualSection(const Node* node, Virtual_Section& out) {
    DUAttribute attrs;
    readAttributes(node, attrs);
    section_virtual_t sec;
    sec.set_vir_sec_name(attrs.getValue("NAME"));
    sec.set_alias(attrs.getIValue("ALIAS"));
    sec.set_source_sec_names(attrs.getValue("SOURCE-SECTION"));
    // Looked up before the indexing options are read, so an unknown source section gives -5010
    // even when a range in the same element is bad as well.
    if (!CheckVirtualSection(sec.source_sec_names)) {
        Diagnose(DiagStream::Out, "Found an erroneous basic secion name(s) included in a virtual section !!\n");
        return -5010;
    }
    sec.set_index_type(attrs.getIValue("INDEX-TYPE"));
    const int orc = read_index_options(attrs, sec, m_errmsg);
    if (orc != 0) return orc;

    const int rc = sec.check(m_data_types, m_index_types, m_blob_sections, m_basic_sections, m_errmsg);
    if (rc != 0) return rc;
    sec.getSection(out);
    checkUnread("VirtualSection", attrs);
    // Registered in a list of its own, which union sections consult but CheckVirtualSection does
    // not. A virtual section can therefore be a member of a union but not the source of another
    // virtual section.
    m_vs_names_of_sections.push_back(sec.vir_sec_name);
    return 0;
}

int DatabaseSchema::processUnionSection(const Node* node, Union_Section& out) {
    DUAttribute attrs;
    readAttributes(node, attrs);
    const std::string name = attrs.getValue("NAME");
    const std::string alias = attrs.getIValue("ALIAS");
    const std::vector<std::string> members = schema_split_list(attrs.getValue("INCLUDE-SECTIONS"));
    if (!CheckUnionSection(members)) {
        Diagnose(DiagStream::Out,
                 "Found an erroneous basic or virtual secion name(s) included in a union section !!\n");
        return -5011;
    }
    const int nrc = check_section_name("union", name, m_errmsg);
    if (nrc != 0) return nrc;
    // An empty list gets through CheckUnionSection, whose loop finds no name to refuse, so it
    // needs this test of its own. A bad section name is reported before it.
    if (members.empty()) {
        m_errmsg += " in union section - 'INCLUDE-SECTIONS'";
        return -5040;
    }
    // The union's name is not registered anywhere, so IsBSec and IsVSec do not find it and a later
    // union cannot include it on the strength of this declaration.
    out = Union_Section(name, alias, members);
    checkUnread("UnionSection", attrs);
    return 0;
}

// An exact, case-sensitive comparison over the registered names, which include those of the system
// sections.
bool DatabaseSchema::IsBSec(const std::string& name) const {
    for (const std::string& n : m_bs_names_of_sections)
        if (n == name) return true;
    return false;
}

bool DatabaseSchema::IsVSec(const std::string& name) const {
    for (const std::string& n : m_vs_names_of_sections)
        if (n == name) return true;
    return false;
}

// Each name must be a registered basic section; the first unknown one decides. An empty list
// passes.
bool DatabaseSchema::CheckVirtualSection(const std::vector<std::string>& names) const {
    for (const std::string& n : names)
        if (!IsBSec(n)) return false;
    return true;
}

bool DatabaseSchema::CheckUnionSection(const std::vector<std::string>& names) const {
    // The placeholder counts only when it stands alone. In a list such as "_NULL_SECTION_" and "A"
    // it is looked up like any other name.
    if (names.size() == 1 && names[0] == kNullSection) return true;
    for (const std::string& n : names)
        if (!IsBSec(n) && !IsVSec(n)) return false;
    return true;
}

// ---- one-call entries ----

int ParseSchemaCommandText(const std::string& text, std::vector<database_schema_t>& commands, std::string* detail) {
    // The parser lives only for this call, so its results are copied out. detail is overwritten on
    // success too, and after a failure commands comes back empty, because parse() has cleared the
    // list.
    DatabaseSchema parser;
    const int rc = parser.ParseDatabaseSchemaBuffer(text);
    if (detail != nullptr) *detail = parser.GetErrMsg();
    commands = parser.m_database_schema;
    return rc;
}

// Takes the first table schema command in the text and ignores the others. On any failure schema
// is left as the caller passed it.
int ParseTableSchemaText(const std::string& text, Q_TABLE_SCHEMA& schema, std::string* detail) {
    std::vector<database_schema_t> commands;
    const int rc = ParseSchemaCommandText(text, commands, detail);
    if (rc != 0) return rc;
    for (const database_schema_t& c : commands) {
        if (c.type != DS_MAKE_TABLE_SCHEMA) continue;
        schema = c.table_schema.tschema;
        // The name is kept beside the table schema in the command, not taken from tschema. It has
        // to be set after the whole-structure assignment above, which would otherwise overwrite
        // it.
        schema.schema_name = c.table_schema.schema_name;
        return 0;
    }
    // The text was read without error but holds no matching command, so the parser's message is
    // replaced with this one.
    if (detail != nullptr) *detail = "no CreateTableSchema command in the text";
    return -5013;
}
