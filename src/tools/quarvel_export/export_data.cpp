// The data files of one table: its documents in primary-key order, at most
// 100,000 a file, as tagged text, document groups or CSV. XML-type tables
// are written by the data manager as regenerated node records, one file a
// document. Each value that the format's loader would not read back as
// stored is reported (the carry check); the file keeps it as stored.
#include <db.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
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

// Data files are written in pieces of about this size: small enough that
// the text stays in the processor's cache between its writing and its
// copy to the file, and that the memory it takes is faulted in once, not
// again at every doubling of a larger text.
const std::size_t kWriteBytes = 256u << 10;

// One open data file; its text is gathered in memory and written in large
// pieces.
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
        text_.clear();
        text_.reserve(kWriteBytes + kWriteBytes / 4);  // a document past the mark rarely needs more
        append_file_header(info_, text_);
        return 0;
    }
    // The text still to be written; write_if_large() after each addition.
    std::string& text() { return text_; }
    void write_if_large() {
        if (text_.size() >= kWriteBytes) write_text();
    }
    // Writes the file tail and closes: false when the file was not written whole.
    bool finish() {
        append_file_tail(info_, text_);
        write_text();
        out_.close();
        if (!out_) {
            std::cout << "file[" << name_ << "] write failed....\n";
            return false;
        }
        return true;
    }
    const std::string& name() const { return name_; }

private:
    void write_text() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
    const T_EXPORT& info_;
    std::string table_, name_, text_;
    std::ofstream out_;
};

// The progress line goes to the console every ten documents; it is pushed
// out at most ten times a second. The bytes are the same whenever they are
// pushed, so a terminal ends showing the same last line, and every other
// line of the run (the file lines, warnings, failures) is pushed out as
// before.
class ProgressPush {
public:
    void after_line() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::cout.flush();
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

bool written(const T_EXPORT& info, const std::string& name) {
    return info.reuse_date_flag != 0 || (name != "SYS.CDATE" && name != "SYS.UDATE");
}

// The texts write_document reuses from one document to the next.
struct DocumentScratch {
    std::vector<std::size_t> kept;
    std::string quoted, converted, name;
};

// Appends one document to `out`; reports the values the loader would not
// carry. `names`: the sections written, the tags of the tagged-text
// structure.
void write_document(const T_EXPORT& info, const std::string& table, std::string_view key,
                    const Q_TABLE_SCHEMA& schema, const std::set<std::string>& names, const std::vector<section_t>& doc,
                    std::string& out, DocumentScratch& w, long& warnings) {
    const bool euc = info.utf8_encoding_flag == 0;
    w.kept.clear();
    for (std::size_t i = 0; i < doc.size(); ++i)
        if (written(info, doc[i].secName)) w.kept.push_back(i);
    append_document_header(info, out);
    for (std::size_t k = 0; k < w.kept.size(); ++k) {
        const section_t& s = doc[w.kept[k]];
        const std::string* value = &s.secVal;
        const bool last = k + 1 == w.kept.size();
        if (info.format_flag == kFormatCsv && !euc) {
            // Doubled straight into the file's text.
            out += '"';
            append_csv_format(out, *value);
            out += last ? "\"" : "\",";
        } else if (info.format_flag == kFormatCsv && value->find('"') != std::string::npos) {
            w.quoted = *value;
            convert_csv_format(w.quoted);  // '"' is one byte in both encodings
            value = &w.quoted;
        }
        bool whole = true;
        if (euc) {
            whole = to_euc_kr(*value, w.converted, Lacking::Question);
            value = &w.converted;
        }
        const std::string* name = &s.secName;
        // The tagged-text loader converts whole documents, names with values.
        if (euc && info.format_flag == kFormatPlain) {
            to_euc_kr(s.secName, w.name, Lacking::Question);
            name = &w.name;
        }
        if (info.format_flag != kFormatCsv || euc) append_section_pair(info, *name, *value, last, out);

        const std::size_t at = w.kept[k];
        static const std::string kNoType;
        const std::string& dataType =
            at < schema.BS.size() && s.secName == schema.BS[at].secName ? schema.BS[at].dataType : kNoType;
        std::vector<std::string> why = carry_problems(info, s, dataType, names);
        if (!whole) why.insert(why.begin(), "holds a character EUC-KR lacks");
        if (!why.empty()) {
            std::string reasons;
            for (const std::string& r : why) reasons += (reasons.empty() ? "" : "; ") + r;
            std::cout << "\nWARNING : table[" << table << "] key[" << key << "] section[" << s.secName << "] "
                      << reasons << "\n";
            ++warnings;
        }
    }
    append_document_tail(info, out);
}

}  // namespace

void set_filename(const T_EXPORT& info, int n, std::string& name) {
    char number[32];
    std::snprintf(number, sizeof number, ".export.%09d", n);
    name = info.data_dir + "/" + info.table_name + number + extension(info);
}

void append_file_header(const T_EXPORT& info, std::string& out) {
    if (info.format_flag == kFormatXml)
        out += std::string("<?xml version=\"1.0\" encoding=\"") + (info.utf8_encoding_flag != 0 ? "utf-8" : "euc-kr") +
               "\"?>\n\n<DOCGRP>\n\n\n";
}

void append_file_tail(const T_EXPORT& info, std::string& out) {
    if (info.format_flag == kFormatXml) out += "</DOCGRP>\n\n";
}

void append_document_header(const T_EXPORT& info, std::string& out) {
    switch (info.format_flag) {
        case kFormatPlain: out += "@DOCUMENT\n"; break;
        case kFormatXml: out.append("<DOCUMENT action=\"insert\" table=\"").append(info.table_name).append("\">\n"); break;
        default: break;
    }
}

void append_document_tail(const T_EXPORT& info, std::string& out) {
    out += info.format_flag == kFormatXml ? "</DOCUMENT>\n" : "\n";
}

void append_section_pair(const T_EXPORT& info, const std::string& name, const std::string& value, bool last,
                         std::string& out) {
    switch (info.format_flag) {
        case kFormatPlain: out.append("#").append(name).append("=").append(value).append("\n"); break;
        case kFormatXml: out.append("<").append(name).append(">").append(value).append("</").append(name).append(">\n"); break;
        default: out.append("\"").append(value).append(last ? "\"" : "\",");
    }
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
    KeyWalk keys;
    std::string_view key;
    std::vector<section_t> doc;
    DocumentScratch scratch;
    ProgressPush progress;
    for (;;) {
        q_rec_t did = 0;
        const int crc = keys.next(cursor, key, did);
        if (crc == DB_NOTFOUND) break;
        if (crc != 0) {
            std::cout << "\n" << qsm_m::err_msg(crc) << std::endl;
            result = crc;
            break;
        }
        if (int rc = walk.ReadDocumentOver(did, doc); rc != 0) {
            std::cout << "\n";
            db.report(rc);
            close_all();
            return rc;
        }
        if (i > 0 && i % 10 == 0) {
            std::cout << "\rdumping table[" << table << ":" << i << "] to file[" << file.name() << "]";
            progress.after_line();
        }
        if (i > 0 && i % kDocumentsPerFile == 0) {
            if (!file.finish()) result = -1;
            std::cout << "\rtable[" << table << ":" << i << "] was dumped to file[" << file.name() << "]";
            if (int rc = file.create(++n); rc != 0) {
                close_all();
                return -1;
            }
            std::cout << "\ndumping table[" << table << "] to file[" << file.name() << "]" << std::flush;
        }
        write_document(info, table, key, schema, names, doc, file.text(), scratch, warnings);
        file.write_if_large();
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
