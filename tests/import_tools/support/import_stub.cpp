/*
 * Answers the import tool's requests from memory and runs the tool against those answers. Each
 * request reaches answer() through the responder, is recorded, and gets a reply chosen by its
 * name: a fixed schema, a lookup in the stored keys, or the result of a change. Tests fill the
 * keys and read the records from their own thread while the stub's thread answers, so both sides
 * take the same mutex. Group() and Doc() build the input files that the tool reads.
 */
#include "support/import_stub.h"

#include "common/test_programs.h"
#include "support/run_tool.h"

// The responder is set before the start so that the first request already finds it. It captures
// this, so the object has to outlive the stub's thread.
ImportStub::ImportStub() {
    stub_.SetResponder([this](const std::string& name, const Cparameter_t& request) { return answer(name, request); });
    stub_.Start();
}

// Replaces whatever was stored for the key; a second call does not add to the first.
void ImportStub::Store(const std::string& key, std::vector<std::pair<int, uint32_t>> found) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_[key] = std::move(found);
}

// Returns a copy made under the lock, so the caller can go through it while further requests
// arrive.
std::vector<Cparameter_t> ImportStub::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Holds the lock for the whole reply, so recording, lookup and id count stay consistent. A name
// without a branch, such as CHECK_STATUS, gets a reply with only the service time set.
Cparameter_t ImportStub::answer(const std::string& name, const Cparameter_t& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    Cparameter_t a;
    a.service_time = 250;
    if (name == "GET_DB_INFO") {
        Cschema_info_t keyed, plain;
        keyed.schema_name = "S";
        plain.schema_name = "P";
        Ctable_info_t t;
        t.table_name = "T";
        t.table_id = 1;
        keyed.tables.push_back(t);
        t.table_name = "V";
        t.table_id = 2;
        keyed.tables.push_back(t);
        t.table_name = "U";
        t.table_id = 3;
        plain.tables.push_back(t);
        Cprimary_section_t pk;
        pk.primary_section_name = "ID";
        keyed.primary_sections.push_back(pk);
        a.schemas = {keyed, plain};
    } else if (name == "GET_DOCUMENT_ID_WITH_DOCUMENT") {
        std::string key;
        for (const Csection_t& s : request.documents.at(0).sections)
            if (s.section_name == "ID") key = s.section_value;
        const std::string table = request.table_namelist.empty() ? "" : request.table_namelist[0];
        // 0 stands for no table or an unknown one and turns the filter below off. With {1, 10} and
        // {2, 20} stored for a key, table V yields document 20 alone, and no table yields both.
        const int wanted = table == "T" ? 1 : table == "V" ? 2 : table == "U" ? 3 : 0;
        for (const auto& [tid, did] : keys_[key]) {
            if (wanted != 0 && tid != wanted) continue;
            Cdocument_t d;
            d.table_id = static_cast<int16_t>(tid);
            d.document_id = did;
            a.documents.push_back(d);
        }
        if (a.documents.empty()) {
            a.errcode = -5409;
            a.errmsg = "Primary key not found - \"primary key[" + key + "]\"";
        }
    } else if (name == "APPEND_DOCUMENT" || name == "UPDATE_DOCUMENT" || name == "DELETE_DOCUMENT") {
        // Checked before an id is taken, so a refused append does not use one up.
        if (deny_changes_) {
            a.errcode = -1104;
            a.errmsg = "Access Denied";
        } else if (name != "DELETE_DOCUMENT") {
            Cdocument_t d;
            d.table_id = request.documents.at(0).table_id;
            // Appends get 42, 43 and so on, while an update returns the id it was sent. A delete
            // succeeds without returning a document.
            d.document_id = name == "APPEND_DOCUMENT" ? next_id_++ : request.documents.at(0).document_id;
            a.documents.push_back(d);
        }
    }
    return a;
}

ImportRun ImportStub::Run(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-ip=127.0.0.1", "-port=" + std::to_string(port())};
    all.insert(all.end(), args.begin(), args.end());
    return RunBare(dir, all);
}

ImportRun ImportStub::RunBare(const TempDir& dir, const std::vector<std::string>& args) {
    ImportRun r;
    r.status = RunProgramAt(ToolPath("quarvel_import"), args, r.out, "", dir.path());
    return r;
}

// Lines are joined as given, without separators, so each has to bring its own line end, as Doc()
// does.
std::string Group(const std::vector<std::string>& lines, const std::string& encoding) {
    std::string s = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<DOCGRP>\n";
    for (const std::string& l : lines) s += l;
    return s + "</DOCGRP>\n";
}

// Names and values go in unescaped, so a caller that needs valid XML must escape them itself.
std::string Doc(const std::string& action, const std::string& table,
                const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string s = "<DOCUMENT action=\"" + action + "\" table=\"" + table + "\">\n";
    for (const auto& [name, value] : sections) s += "<" + name + ">" + value + "</" + name + ">\n";
    return s + "</DOCUMENT>\n";
}
