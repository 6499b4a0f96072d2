// The CSV record reader of the CSV bulk load: reads one record at a time,
// cuts it into fields, converts each field to UTF-8 and turns the fields
// into the sections of a document by a column list.
//
// The format: fields separated by ",", records by "\n"; "\r" is dropped
// everywhere; a field that starts with a double quote is quoted (commas and
// line feeds inside belong to it, "" stands for one quote, and text after
// the closing quote is appended as it stands); blanks around every field are
// cut; an empty line is a record of one empty field; no header line.
//
// One reader serves one file in one thread; the caller owns the lists it
// fills. What the reader prints goes to standard output, or to a text the
// caller names (PrintTo), for a reader that works ahead of the console.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loader/csv_loader_schema.h"
#include "qsm/section_t.h"

class CSVParser {
public:
    static const int NO_MORE_DOCUMENT = 1;
    static const int NO_MAKE_SEC_RESULT = 2;
    static const int INVALID_SECTIONS = 3;

    CSVParser() = default;
    ~CSVParser();
    CSVParser(const CSVParser&) = delete;
    CSVParser& operator=(const CSVParser&) = delete;

    // 0; -5600 the file cannot be opened; -9999 the encoding is none of
    // "EUCKR", "EUC-KR", "UTF8", "UTF-8".
    int InitCSVParser(const std::string& filename, const std::string& encoding);
    // Always 0.
    int CloseCSVParser();
    // The next record's fields in UTF-8: 0; NO_MORE_DOCUMENT at the end of
    // the file; -1 when the record has more fields than `limit` allows (a
    // message names the line; the rest of the record is skipped); -5065 when
    // a field cannot be converted. `line_count` counts the line feeds read
    // (the caller starts it at 1).
    int GetNextDocument(std::vector<std::string>& fields, unsigned& line_count, int limit,
                        const std::string& src_encoding, const std::string& dst_encoding);
    // The same, limited by the number of columns.
    int GetNextDocument(std::vector<std::string>& fields, unsigned& line_count, const csv_struct_t& csv_struct,
                        const std::string& src_encoding, const std::string& dst_encoding);
    // Each field trimmed and converted: 0, or -5065 at the first failure.
    int convert_document_to_utf8(const std::vector<std::string>& src, std::vector<std::string>& dst,
                                 const std::string& src_encoding, const std::string& dst_encoding);
    // One section per field whose column is not skipped; always 0.
    int MakeSections(const std::vector<std::string>& fields, const csv_struct_t& csv_struct,
                     std::vector<section_t>& sections);
    void PrintSections(const std::vector<section_t>& sections);
    void PrintFields(const std::vector<std::string>& fields, const std::string& encoding);
    // The reader's own lines (a record of too many fields, PrintFields)
    // are appended to `text` from now on; nullptr: to standard output. The
    // text is the caller's.
    void PrintTo(std::string* text) { m_console = text; }
    // The line count at which the last record failed for too many fields
    // (the reader goes on to the record's end, so the count it hands back
    // may lie further on).
    unsigned FailedLine() const { return m_failed_line; }

private:
    bool m_first_get = false;
    std::unique_ptr<std::ifstream> csv_file;
    bool m_ended = false;
    unsigned m_failed_line = 0;
    std::string* m_console = nullptr;

    void print(const std::string& text);
};
