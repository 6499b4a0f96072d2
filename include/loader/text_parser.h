// The tagged-text document reader of the bulk load: hands out the documents
// of one data file (cut at border lines, converted to UTF-8), splits one
// document into sections by the tags of a document structure, and appends
// rejected documents to an error file in the same tagged form.
//
// The data file format: a document starts after each line that begins with
// the structure's border string (the rest of that line is dropped, and text
// before the first border line belongs to no document); inside a document a
// value is opened by a tag at the start of a line and runs to the next
// recognised tag. Line ends "\r\n" and a lone "\r" read as "\n".
//
// One parser reads one file; the caller owns the documents and sections it
// fills. Reading and splitting use the parser's work lists and belong to
// one thread at a time; the error-record writers keep no state and may be
// called from another thread meanwhile (loader/document_feed.h).
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loader/loader_schema.h"
#include "qsm/section_t.h"

class TextParser {
public:
    static const int NO_MORE_DOCUMENT = 1;
    static const int NO_SPLIT_RESULT = 2;
    static const int TOO_MANY_TAGS = 3;
    static const int BORDER_STRING_NOT_FOUND = 4;

    TextParser();
    ~TextParser();
    TextParser(const TextParser&) = delete;
    TextParser& operator=(const TextParser&) = delete;

    // 0; -5600 the file cannot be opened; -5065 the text cannot be converted
    // from `encoding`. EUC-KR and UTF-8 files are read a document at a time,
    // files of other encodings are read and converted whole.
    int InitParser(const std::string& filename, const std::string& encoding);
    // The next document, starting with "\n": 0; NO_MORE_DOCUMENT;
    // BORDER_STRING_NOT_FOUND when the input ended before any border line;
    // -5065 when this document could not be converted (it is consumed).
    int GetNextDocument(std::string& document, const std::string& border_string, const std::string& org_encoding,
                        const std::string& dst_encoding);
    // Appends the document's sections in the order their tags occur: 0;
    // NO_SPLIT_RESULT when none came out; TOO_MANY_TAGS when a tag occurs
    // twice (`err_log` says which; `sections` is left as it was).
    int SplitIntoSections(const std::string& document, const doc_struct_t& doc_struct, std::vector<section_t>& sections,
                          std::string& err_log);
    // Error records, appended to `filename` (created when missing): the
    // border line, "#QUARVEL_ERROR=" + `err_log`, then the document. Values
    // are written in `encoding`, the data file's. Failures are silent; 0.
    int WriteSections(const std::string& filename, const std::string& border_string, const std::string& encoding,
                      const std::vector<section_t>& section, const std::string& err_log);
    int WriteDocument(const std::string& filename, const std::string& border_string, const std::string& encoding,
                      const std::string& _doc, const std::string& err_log);
    // Dump of the sections on standard output (values in EUC-KR).
    void PrintSections(const std::vector<section_t>& section);
    // Closes the file; always 0.
    int CloseParser();

private:
    int getNextDocumentFromFile(std::string& document, const std::string& border_string);
    int getNextDocumentFromBuffer(std::string& document, const std::string& border_string);

    bool m_first_get = false;
    bool m_read_from_file = true;
    std::int64_t m_contents_size = 0;
    std::int64_t m_contents_pos = 0;
    std::string m_contents;
    std::unique_ptr<std::ifstream> text_file;
    // The block of the file read last and the first byte not yet taken.
    std::string m_block;
    std::size_t m_block_pos = 0;
    // The document as read, before its conversion (kept for its capacity).
    std::string m_raw;
    // A read met the end of the file.
    bool m_file_ended = false;
    // SplitIntoSections' work lists, kept for their capacity: each tag's
    // first place and whether it occurs again, and the tags found.
    std::vector<std::size_t> m_tag_first;
    std::vector<char> m_tag_twice;
    std::vector<std::pair<std::size_t, std::size_t>> m_tag_found;
};
