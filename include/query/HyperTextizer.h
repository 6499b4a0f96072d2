// Dictionary terms in a text turned into links: every occurrence of a term
// in a UTF-8 text (plain or marked up) is wrapped in an opening and a
// closing tag built from two templates, longest terms first, never inside an
// anchor element of the text, never twice over the same words and, unless
// told otherwise, never inside markup.
//
// Matching works on tokens: runs of word bytes and single delimiter
// characters (blank, punctuation, line ends, tab). A one-word term links
// the front of a longer Latin word (data in Databases) and, from 5 bytes
// on, any part of another word (a Korean term with its particle); a term of
// several words links them across blanks, line ends, '-', '_' and '\''. A
// term ending in delimiters (c++) links only where they follow its last
// word.
//
// Templates: "$_HT_URL_TERM" stands for the term URL-encoded (in the URL
// encoding set), "$_HT_NORMAL_TERM" for the term itself, escaped as markup.
//
// A converter belongs to one caller and keeps the tokens of the text it
// works on; nothing is shared. printTokenString writes to the diagnostics
// sink.
#pragma once

#include <string>
#include <vector>

enum HT_TOKEN_TYPE {
    HT_TOKEN_SPC = 0,  // one delimiter character
    HT_TOKEN_TXT = 1,  // a run of word bytes outside markup
    HT_TOKEN_XML = 2,  // a run of word bytes inside markup
};

struct _httoken_t {
    std::string text;  // as in the text; tags are inserted into it
    std::string key;   // text in ASCII lower case (delimiters: the character)
    int type = HT_TOKEN_SPC;
    bool linked = false;  // inside an anchor of the input, or linked already
};

class HyperTextizer {
public:
    static constexpr const char* HT_URL_TERM = "$_HT_URL_TERM";
    static constexpr const char* HT_NORMAL_TERM = "$_HT_NORMAL_TERM";

    void setSkipXMLTags(bool skip) { skipXMLTags = skip; }
    // Encoding names are kept in lower case.
    void setOutURLTextEncoding(const std::string& encoding);
    void setDictTextEncoding(const std::string& encoding);

    // Links the terms (in the dictionary encoding) in the text, changed in
    // place; 0.
    int addLinks(std::string& text, const std::vector<std::string>& terms, const std::string& openTag,
                 const std::string& closeTag);
    // Tokens of the text with one blank appended; blanks, tabs and line ends
    // only when keepWhitespace. 0.
    int parseText(const std::string& text, bool keepWhitespace);
    // Links every occurrence of the term (its tokens) in `tokens`.
    void matchOneItem(const std::vector<_httoken_t>& term, const std::string& openTag, const std::string& closeTag);
    std::string buildTag(const std::vector<_httoken_t>& term, const std::string& tagTemplate) const;
    // 1 when the pattern occurs in the text (Boyer-Moore-Horspool), else 0.
    static int checkToken(const char* pattern, std::size_t patternLength, const char* text, std::size_t textLength);
    void printTokenString() const;

    std::vector<_httoken_t> tokens;
    bool skipXMLTags = true;
    std::string outURLTextEncoding = "utf-8";
    std::string dictTextEncoding = "utf-8";

private:
    // The text token where the word term token `w` matches, scanning on
    // from token `from`; tokens.size() when it does not.
    std::size_t nextWord(std::size_t from, const _httoken_t& w, bool last) const;
};
