// The data files of one table: its documents in primary-key order, at most
// 100,000 a file, as tagged text, document groups or CSV. XML-type tables
// are written by the data manager as regenerated node records, one file a
// document. Each value that the format's loader would not read back as
// stored is reported (the carry check); the file keeps it as stored.
#include <db.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "export_steps.h"
#include "export_text.h"
#include "qsm/bdb_dbt.h"
#include "qsm/document_walk.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/string_util.h"

namespace {

const long kDocumentsPerFile = 100000;

bool is_date_section(const std::string& name) {
    return name == "SYS.CDATE" || name == "SYS.UDATE" || name == "SYS.DATE";
}

bool outer_space(const std::string& v) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return !v.empty() && (blank(v.front()) || blank(v.back()));
}

// A line of the value (after its first) that the tagged-text reader takes
// for a border or a tag of the written sections.
bool line_taken_for_markup(const std::string& v, const std::set<std::string>& names) {
    for (std::size_t p = v.find('\n'); p != std::string::npos; p = v.find('\n', p + 1)) {
        const std::size_t line = p + 1;
        if (v.compare(line, 9, "@DOCUMENT") == 0) return true;
        if (line < v.size() && v[line] == '#') {
            const std::size_t eq = v.find('=', line);
            const std::size_t end = v.find('\n', line);
            if (eq != std::string::npos && eq < end && names.count(v.substr(line + 1, eq - line - 1)) != 0) return true;
        }
    }
    return false;
}

// Why the loader of the format would not give the value back unchanged;
// empty when it would.
// Every reason why the format's loader would not give the value back as
// stored, in a fixed order; empty when it would.
std::vector<std::string> carry_problems(const T_EXPORT& info, const section_t& s, const std::string& dataType,
                                        const std::set<std::string>& names) {
    const std::string& v = s.secVal;
    std::vector<std::string> why;
    auto when = [&](bool problem, const char* reason) {
        if (problem) why.emplace_back(reason);
    };
    switch (info.format_flag) {
        case kFormatPlain:
            when(outer_space(v), "has blanks, tabs or line breaks at its ends");
            when(v.find('\r') != std::string::npos, "holds a carriage return");
            when(line_taken_for_markup(v, names), "holds a line starting with \"@DOCUMENT\" or a tag");
            when(v.empty() && is_date_section(s.secName), "is an empty date (loaded as the time of loading)");
            when(dataType == "QBLOB", "is a QBLOB value (loaded as the name of a file)");
            break;
        case kFormatXml:
            when(v.find("</" + s.secName + ">") != std::string::npos, "holds the section's end tag");
            when(v.find("<!--") != std::string::npos, "holds \"<!--\"");
            when(v.find("<DOCUMENT") != std::string::npos || v.find("</DOCUMENT") != std::string::npos ||
                     v.find("</DOCGRP>") != std::string::npos,
                 "holds a line with a document or group marker");
            break;
        default:
            when(outer_space(v), "has blanks, tabs or line breaks at its ends");
            when(v.find('\r') != std::string::npos, "holds a carriage return");
            break;
    }
    return why;
}

const char* extension(const T_EXPORT& info) {
    switch (info.format_flag) {
        case kFormatXml: return ".xml";
        case kFormatCsv: return ".csv";
        default: return ".dat";
    }
}

// One open data file.
class DataFile {
public:
    DataFile(const T_EXPORT& info, const std::string& table) : info_(info), table_(table) {}

    // The file of number n: 0, 1 when it exists already, -1 when it cannot
    // be created (messages printed).
    int create(int n) {
        set_filename(info_, n, name_);
        FileUtil fu;
        if (fu.IsExist(name_)) {
            std::cout << "WARNING !! File[" << name_ << "] already exists.\n";
            return 1;
        }
        out_.open(name_, std::ios::binary | std::ios::trunc);
        if (!out_) {
            std::cout << "file[" << name_ << "] open failed....\n";
            return -1;
        }
        std::string header;
        get_file_header(info_, header);
        out_ << header;
        return 0;
    }
    // Writes the file tail and closes: false when the file was not written whole.
    bool finish() {
        std::string tail;
        get_file_tail(info_, tail);
        out_ << tail;
        out_.close();
        if (!out_) {
            std::cout << "file[" << name_ << "] write failed....\n";
            return false;
        }
        return true;
    }
    std::ofstream& stream() { return out_; }
    const std::string& name() const { return name_; }

private:
    const T_EXPORT& info_;
    std::string table_, name_;
    std::ofstream out_;
};

bool written(const T_EXPORT& info, const std::string& name) {
    return info.reuse_date_flag != 0 || (name != "SYS.CDATE" && name != "SYS.UDATE");
}

// Writes one document; reports the values the loader would not carry.
// `names`: the sections written, the tags of the tagged-text structure.
void write_document(const T_EXPORT& info, const std::string& table, const std::string& key,
                    const Q_TABLE_SCHEMA& schema, const std::set<std::string>& names, const std::vector<section_t>& doc,
                    std::ostream& out, long& warnings) {
    const bool euc = info.utf8_encoding_flag == 0;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < doc.size(); ++i)
        if (written(info, doc[i].secName)) kept.push_back(i);
    std::string text, piece;
    get_document_header(info, text);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const section_t& s = doc[kept[k]];
        std::string value = s.secVal, written;
        if (info.format_flag == kFormatCsv) convert_csv_format(value);  // '"' is one byte in both encodings
        bool whole = true;
        if (euc)
            whole = to_euc_kr(value, written, Lacking::Question);
        else
            written.swap(value);
        std::string name = s.secName;
        // The tagged-text loader converts whole documents, names with values.
        if (euc && info.format_flag == kFormatPlain) name = euc_kr_text(name, Lacking::Question);
        get_section_pair(info, name, written, k + 1 == kept.size(), piece);
        text += piece;

        const std::size_t at = kept[k];
        const std::string dataType =
            at < schema.BS.size() && s.secName == schema.BS[at].secName ? schema.BS[at].dataType : "";
        std::vector<std::string> why = carry_problems(info, s, dataType, names);
        if (!whole) why.insert(why.begin(), "holds a character EUC-KR lacks");
        if (!why.empty()) {
            std::string reasons;
            for (const std::string& w : why) reasons += (reasons.empty() ? "" : "; ") + w;
            std::cout << "\nWARNING : table[" << table << "] key[" << key << "] section[" << s.secName << "] "
                      << reasons << "\n";
            ++warnings;
        }
    }
    get_document_tail(info, piece);
    text += piece;
    out << text;
}

// The next key of the primary-key cursor with its document id: 0,
// DB_NOTFOUND after the last, or the cursor's error.
int next_key(DBC* cursor, std::string& key, q_rec_t& did) {
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    const int rc = bdb::next_unless_stopped(cursor, &k, &d);
    if (rc != 0) return rc;
    key.assign(static_cast<const char*>(k.data), k.size);
    pkentity_t e{};
    std::memcpy(&e.DID, d.data, d.size < sizeof e.DID ? d.size : sizeof e.DID);
    did = e.DID;
    return 0;
}

}  // namespace

void set_filename(const T_EXPORT& info, int n, std::string& name) {
    char number[32];
    std::snprintf(number, sizeof number, ".export.%09d", n);
    name = info.data_dir + "/" + info.table_name + number + extension(info);
}

int get_file_header(const T_EXPORT& info, std::string& out) {
    out.clear();
    if (info.format_flag == kFormatXml)
        out = std::string("<?xml version=\"1.0\" encoding=\"") + (info.utf8_encoding_flag != 0 ? "utf-8" : "euc-kr") +
              "\"?>\n\n<DOCGRP>\n\n\n";
    return 0;
}

int get_file_tail(const T_EXPORT& info, std::string& out) {
    out = info.format_flag == kFormatXml ? "</DOCGRP>\n\n" : "";
    return 0;
}

int get_document_header(const T_EXPORT& info, std::string& out) {
    switch (info.format_flag) {
        case kFormatPlain: out = "@DOCUMENT\n"; break;
        case kFormatXml: out = "<DOCUMENT action=\"insert\" table=\"" + info.table_name + "\">\n"; break;
        default: out.clear();
    }
    return 0;
}

int get_document_tail(const T_EXPORT& info, std::string& out) {
    out = info.format_flag == kFormatXml ? "</DOCUMENT>\n" : "\n";
    return 0;
}

int get_section_pair(const T_EXPORT& info, const std::string& name, const std::string& value, bool last,
                     std::string& out) {
    switch (info.format_flag) {
        case kFormatPlain: out = "#" + name + "=" + value + "\n"; break;
        case kFormatXml: out = "<" + name + ">" + value + "</" + name + ">\n"; break;
        default: out = "\"" + value + (last ? "\"" : "\",");
    }
    return 0;
}

int do_export_table_xml(const std::string& table, const T_EXPORT& info) {
    // Without transactions: a log-mode open fails while another process
    // reads the volume in concurrent-store mode.
    DataManager dm(info.db_dir, "", false, false);
    int rc = dm.OpenDatabase(info.db_name);
    if (rc == 0) rc = dm.OpenTable(table, false);
    if (rc == 0) rc = dm.DumpTxt(info.data_dir + "/", table, info.utf8_encoding_flag, 1);
    if (rc != 0) {
        QuarvelError::PrintError(rc);
        std::cerr << "ERROR e = " << rc << std::endl;
    }
    return rc;
}

int do_export_table(rm_m& rm, const std::string& table, const T_EXPORT& info_in, long& warnings) {
    T_EXPORT info = info_in;
    info.table_name = table;
    ExportSession db(rm, info);
    if (int rc = db.open("ERROR : OpenDatabase(dbdir='" + info.db_dir + "',dbname='" + info.db_name + "')\n"); rc != 0)
        return rc;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handle;
    if (int rc = rm.OpenTable(nullptr, table, schema, handle); rc != 0) {
        std::cout << "ERROR : OpenTable(table_name='" << table << "')\n";
        return db.report(rc);
    }
    if (schema.type) {
        rm.CloseTable(handle);
        if (int rc = db.close(); rc != 0) return rc;
        // The data manager opens the volume through its own handle.
        if (int rc = HeldDatabase::release(); rc != 0) return rc;
        return do_export_table_xml(table, info);
    }
    DBC* cursor = nullptr;
    if (int rc = rm.CreateCursor(handle.PK_DB, &cursor); rc != 0) {
        std::cout << "ERROR : CreateCursoe()\n";
        rm.CloseTable(handle);
        return db.report(rc);
    }
    // The documents' reads, ended before the table closes.
    DocumentWalk walk(rm, handle, schema);
    // Closes the cursor and the table; the first failure's code.
    auto close_all = [&]() {
        walk.Close();
        int first = 0;
        if (cursor != nullptr) {
            const int rc = rm.CloseCursor(cursor);
            cursor = nullptr;
            if (rc != 0) first = db.report(rc);
        }
        const int rc = rm.CloseTable(handle);
        if (rc != 0 && first == 0) first = db.report(rc);
        return first;
    };

    std::set<std::string> names;
    for (const Basic_Section& b : schema.BS)
        if (written(info, b.secName)) names.insert(b.secName);
    int n = 1;
    DataFile file(info, table);
    if (int rc = file.create(n); rc != 0) {
        close_all();
        return rc;
    }
    std::cout << "dumping table[" << table << "] to file[" << file.name() << "]" << std::flush;
    long i = 0;
    int result = 0;
    std::string key;
    std::vector<section_t> doc;
    for (;;) {
        q_rec_t did = 0;
        const int crc = next_key(cursor, key, did);
        if (crc == DB_NOTFOUND) break;
        if (crc != 0) {
            std::cout << "\n" << qsm_m::err_msg(crc) << std::endl;
            result = crc;
            break;
        }
        doc.clear();
        if (int rc = walk.ReadDocument(did, doc); rc != 0) {
            std::cout << "\n";
            db.report(rc);
            close_all();
            return rc;
        }
        if (i > 0 && i % 10 == 0)
            std::cout << "\rdumping table[" << table << ":" << i << "] to file[" << file.name() << "]" << std::flush;
        if (i > 0 && i % kDocumentsPerFile == 0) {
            if (!file.finish()) result = -1;
            std::cout << "\rtable[" << table << ":" << i << "] was dumped to file[" << file.name() << "]";
            if (int rc = file.create(++n); rc != 0) {
                close_all();
                return -1;
            }
            std::cout << "\ndumping table[" << table << "] to file[" << file.name() << "]" << std::flush;
        }
        write_document(info, table, key, schema, names, doc, file.stream(), warnings);
        ++i;
        if (info.document_count > 0 && i >= info.document_count) break;
    }
    if (!file.finish() && result == 0) result = -1;
    std::cout << "\rtable[" << table << ":" << i << "] was dumped to file[" << file.name() << "]\n" << std::flush;

    if (result == 0 && info.document_count < 0) {
        // Exported whole: every document of its count must have been met.
        unsigned long count = 0;
        if (int rc = rm.DocumentCount(handle, count); rc != 0) {
            result = db.report(rc);
        } else if (count != static_cast<unsigned long>(i)) {
            std::cout << "WARNING : table[" << table << "] holds " << count << " documents, " << i
                      << " were exported\n";
            result = 1;
        }
    }
    if (int rc = close_all(); rc != 0 && result == 0) result = rc;
    if (int rc = db.close(); rc != 0 && result == 0) result = rc;
    return result;
}
