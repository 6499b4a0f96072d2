// Query thesaurus: related words by level, read from plain-text thesaurus
// files of WORD blocks with LEVEL entries, and the expansion of one query
// word into the word OR-ed with its related words of the asked levels.
//
// File format (read as raw bytes, no character-set conversion, so only a
// UTF-8 file matches UTF-8 query words): ASCII letters are upper-cased
// first, so tags and words match without regard to ASCII case and stored
// words are upper case; comments "<!-- ... -->" are removed. Text outside
// blocks is ignored. A block runs from "<WORD " to the next "</WORD>";
// blocks longer than 5,000 bytes are skipped. Inside it the word is the
// quoted text after NAME, then each level, from "<LEVEL " to "</LEVEL>" or
// to the "/>" of an empty element, holds a quoted level number after NO and
// a quoted related word after VALUE:
//     <WORD NAME="car"> <LEVEL NO="1" VALUE="automobile"/> </WORD>
// The word, a level number and a related word are at most 1,023 bytes
// each; a longer one makes the file invalid.
//
// The pool is process-wide and unguarded: it is loaded once per process on
// the first query that names levels (a load that fails is retried by the
// next such query, from an empty pool) and kept until the process ends.
// A process parses one query at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "query/NToken.h"

struct _ThesaurusItem {
    int levelNo = 0;
    std::string relatedWord;  // upper-cased
};

typedef std::map<std::string, std::vector<_ThesaurusItem>> ThesaurusPool;

// The process-wide pool (word, upper-cased -> entries in file order) and
// whether a load completed.
ThesaurusPool& gThesaurusPool();
bool& gThesaurusLoaded();

// Loads the files of the list (names separated by blanks, tabs, line
// breaks or commas) unless already loaded. 0, -3501 for an empty or
// unreadable file, -3502 for a malformed one.
int LoadThesaurus(const std::string& fileList);
// Adds the blocks of one file's bytes to the pool; 0 or -3502.
int ParseThesaurusText(std::string text, ThesaurusPool& pool);
// The word with its related words of the levels: "(w|V1|V2)" in boolean
// form, "w V1 V2" in vector form; quoted words keep their quotes.
std::string ExpandThesaurus(const std::string& word, const std::vector<int>& levels, QT_QUOTETYPE qt, bool booleanForm);
// A word pair a^b: every left word with every right word.
std::string expandBigramThesaurus(const std::string& first, const std::string& second, const std::vector<int>& levels,
                                  bool booleanForm);
