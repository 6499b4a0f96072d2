// Document term files: the extracted terms of a run of documents written as
// one text line per (term, document), sorted by line with the external sort,
// and read back term by term as per-term posting data.
//
// Line format (fields separated by one blank, ended by "\n"):
//   <term> <docid> <location count> <document term count> {<psg> <word>}...
// The term is written escaped so that a term holding blanks or line breaks
// stays one field: '\\' -> "\\\\", ' ' -> "\\s", '\t' -> "\\t", '\n' -> "\\n",
// '\r' -> "\\r". Escaping keeps the byte order of plain terms, so sorted
// lines of one term stay adjacent. A document's lines are written in
// ascending byte order of the terms.
//
// A document_map owns its streams; one thread uses it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "qsm/locinfo_t.h"

struct one_term_info_t {
    std::uint32_t docid = 0;
    std::int32_t tf = 0;
    std::int32_t stf = 0;
    std::vector<locinfo_t> loc;
};

class document_map {
public:
    explicit document_map(const std::string& filename);
    ~document_map();
    document_map(const document_map&) = delete;
    document_map& operator=(const document_map&) = delete;

    // 0, or -1 when the file cannot be opened.
    int initWrite();
    int closeWrite();
    int initRead();
    int closeRead();

    void clear();
    int add(const POSTINFO* terms, int n);
    // 0, or -1 when no file is open for writing or a write fails.
    int storeToFile(std::uint32_t docid);
    // Sorts the file into <name>.out and uses that name from then on. 0, or
    // the sort's negative code.
    int sort();
    // 0 with the next term and its documents in ascending id order; -1 at the
    // end of the file; -2 for a malformed or truncated line (nothing is
    // returned for it and reading cannot go on).
    int readFromFile(std::string& term, std::vector<one_term_info_t>& infos);

    static std::string escapeTerm(const std::string& term);
    static bool unescapeTerm(const std::string& text, std::string& term);

    std::string m_filename;
    std::ofstream m_file;
    FILE* fp = nullptr;
    std::map<std::string, std::vector<locinfo_t>> m_one_doc;
    std::int32_t m_one_doc_stf = 0;
};
