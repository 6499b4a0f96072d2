// The client's query-expansion dictionary: headwords with synonyms on
// numbered levels. Expanding a query appends the synonyms of the whole
// query text (one key, not split into words), of every level or of the
// levels asked for, to the query.
//
// Two forms: an XML file (load: every "Word" element's "name", its "Level"
// elements' "no", their "Synonym" elements' "VALUE") and a compact text
// form written by write and read back by read:
//   line 1        the number of entries (a hint only; never sizes anything)
//   then          "word level synonym", one entry a line, in list order,
//                 the last line without a line end.
// Words and synonyms are single non-empty tokens in the text form. Texts
// are UTF-8 whatever the file's encoding.
//
// The entries are kept sorted by compareWordItem (load and read sort,
// stably, after every file), which expand relies on. A dictionary is used
// by one thread at a time.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "share/QuarvelDomParser.h"

struct _WordItem {
    std::string word;
    int level = 0;
    std::string synonym;
};

// Word by bytes, then level (signed).
bool compareWordItem(const _WordItem& a, const _WordItem& b);
// Word by bytes alone.
bool compareWordItemName(const _WordItem& a, const _WordItem& b);

// The entry's text-form line without its line end, and one entry read back.
std::ostream& operator<<(std::ostream& out, const _WordItem& item);
std::istream& operator>>(std::istream& in, _WordItem& item);

class Dictionary {
public:
    Dictionary();
    virtual ~Dictionary();

    // 0, or the parser's code (after "DOM Parser Error!!" on standard
    // error; entries and encoding unchanged).
    int load(const std::string& path);
    // 0, or -1 when the file cannot be opened (silently).
    int read(const std::string& path);
    // 0 (an empty dictionary touches no file), or -1 after
    // "File open error ! (path)" on standard error.
    int write(const std::string& path);
    // Appends the synonyms of the query (all levels when levels is empty,
    // else those of each level given, in the order given); 0.
    int expand(std::string& query, const std::vector<int>& levels);

    // A UCS-2 text (NUL-terminated) as UTF-8, whole, whatever the encoding.
    std::string transLocalCode(const XMLCh* text, std::string encoding);

    const std::vector<_WordItem>& entries() const { return m_entries; }
    const std::string& encoding() const { return m_encoding; }

private:
    void sortEntries();

    QuarvelDomParser m_parser;
    std::string m_encoding;
    std::vector<_WordItem> m_entries;
};
