// The highlighter: where the query terms occur in a section value of a
// retrieved document, as byte positions (offset and length into the UTF-8
// value) or as the value with a begin and an end tag around each hit; and
// the document summaries built on it (a window of the value without markup,
// chosen to hold hits).
//
// Matching follows the section's index type, set with setIndexType before
// each call: "INDEX_BY_MIX_CHAR" and "INDEX_BY_MIX_MA" compare characters
// through the indexer's character analysis (Hanja also through its Hangul
// readings and variants, markup and line breaks skipped inside a match);
// every other type searches the term as a byte string with simple word
// boundaries for ASCII letters and digits. Positions are byte positions,
// never character positions.
//
// Ownership: results are the caller's. The mixed matching runs in work
// areas that belong to the process and are reused by every call, so one
// highlight call runs at a time in a process (each server worker is a
// single-threaded process). The indexer's dictionaries (IDX_InitIDX) give
// the Hanja readings; without them Hanja match only themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "idx/IDX_user.h"

// One highlighted stretch of a text.
struct _Position {
    std::int32_t offset = 0;  // byte offset into the text
    std::int32_t length = 0;  // bytes
};

// One character of a character table: entry 0 the character, then its
// alternatives (Hangul readings, Hanja variants), then the end mark, an
// entry whose text is "null". At most 20 real entries.
struct _UTF8_STR {
    POSTINFO str[21];
};

// Document kinds: the XML text of a node ("DOCUMENT" sections) or any other value.
inline constexpr const char* HL_XML_TYPE = "XML_TYPE";
inline constexpr const char* HL_PLAIN_TYPE = "PLAIN_TYPE";

// Segments cut from a document for matching, and the most characters the
// mixed matching takes at once.
inline constexpr std::size_t HL_SEGMENT_BYTES = 5000;
inline constexpr std::int32_t HL_MAX_WINDOW_CHARS = 5000;

class Highlight {
public:
    Highlight() = default;

    // The section's index type name, its Hanja-to-Hangul flag (kept, not
    // read by the matching) and whether an ASCII-letter term of two or more
    // characters may match at the start of a longer word.
    void setIndexType(std::string indexType, bool hanjaToHangul, bool prefixMatch);

    // The document with begin and end tags around each hit; unchanged
    // without hits.
    std::string highlightByTag(const std::string& document, const std::string& kind,
                               const std::vector<std::string>& terms, const std::string& beginTag,
                               const std::string& endTag);
    // The same for a value the caller gives up: it is moved into the answer
    // (unchanged without hits, or as the text the tags go into) instead of
    // copied.
    std::string highlightByTag(std::string&& document, const std::string& kind, const std::vector<std::string>& terms,
                               const std::string& beginTag, const std::string& endTag);
    // Every hit of every term, sorted, merged and disjoint; hits separated
    // only by blanks become one stretch.
    std::vector<_Position> highlightByPos(const std::string& document, const std::string& kind,
                                          const std::vector<std::string>& terms);
    // The same for one piece, not cut into segments (the mixed matching
    // takes at most HL_MAX_WINDOW_CHARS characters of it); allFound is set
    // when every term has a hit, and never cleared.
    std::vector<_Position> highlightByPos(const std::string& piece, const std::string& kind,
                                          const std::vector<std::string>& terms, bool& allFound);
    // The document with the tags around each position (sorted, disjoint);
    // what lies outside the document is left out.
    static std::string insertTag(const std::string& document, const std::string& beginTag, const std::string& endTag,
                                 const std::vector<_Position>& positions);

    // Summaries: a window of count x length characters (count below 1
    // taken as 1, length below 3 as 3, the window at most
    // HL_MAX_WINDOW_CHARS) of the value without markup, the first that holds
    // a hit, "..." marking what is left out. An empty document or a length
    // of 0 gives the document unchanged.
    std::string summarizeDocument(const std::string& document, std::vector<std::string> terms, std::int32_t count,
                                  std::int32_t length);
    // The document becomes its summary with tags around the hits.
    void summarizeByTag(std::string& document, std::vector<std::string> terms, const std::string& beginTag,
                        const std::string& endTag, std::int32_t count, std::int32_t length);
    // The document becomes its summary; the hits as positions into it.
    std::vector<_Position> summarizeByPos(std::string& document, std::vector<std::string> terms, std::int32_t count,
                                          std::int32_t length);

    // The text without markup ("<" up to the next ">"), blanks, tabs and
    // line ends trimmed; a "<" without a later ">" stays.
    static std::string deleteTag(const std::string& text);
    // At most n characters from byte `start` into out; the byte index after
    // the first n/2 of them, or 0 when the piece reaches the end of the text.
    static std::uint32_t substrByUTF8(const std::string& text, std::uint32_t start, std::int32_t n, std::string& out);
    // Characters by their lead bytes.
    static std::int32_t lengthByUTF8(const std::string& text);
    // The index of the start of the text's last character.
    static std::uint32_t findBeginByte(const std::string& text);

    // Diagnostics: character records and the character table on standard
    // output, and a conversion between encodings ("" when it fails).
    static void printUTF8_CHAR(const POSTINFO& record);
    static void printDocArray(std::int32_t characters);
    static std::string CONVCODE(const std::string& text, const std::string& from, const std::string& to);

private:
    // The bytes of the character at `at` by its lead byte (4, 3, 2 or 1),
    // never past the end of the text.
    static std::size_t charBytes(const std::string& text, std::size_t at);
    std::vector<std::string> segmentDocument(const std::string& document) const;
    // On the lower-cased segment.
    std::vector<_Position> findWord(const std::string& lowered, const std::string& kind, const std::string& term) const;
    // The character table and the byte ends of a segment, for all its terms.
    void makeDocArray(const std::string& segment);
    // Over the table makeDocArray built of this segment.
    std::vector<_Position> findMixWord(const std::string& segment, const std::string& term, std::size_t j);
    bool checkSpecialCase(std::int32_t p, std::int32_t termChars) const;
    void rearrange(const std::string& text, std::vector<_Position>& positions) const;
    static bool sortByPos(const _Position& a, const _Position& b) { return a.offset < b.offset; }
    bool mixed() const;

    // Entry i: the byte offset just past character i of the segment being
    // matched in the mixed way.
    std::vector<std::int32_t> charEnds;
    // The characters of that segment in the process's character table.
    std::int32_t docChars = 0;
    std::string indexType;
    bool hanjaToHangul = false;
    bool prefixMatch = false;
};
