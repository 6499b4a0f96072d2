// A tokenizer with a settable set of one-byte delimiters and a choice
// whether empty tokens are kept. One object belongs to one caller at a time;
// callers read the tokens of the last parse from mTokens directly.
#pragma once

#include <string>
#include <vector>

class StrToken {
public:
    StrToken();

    // Sets the delimiter set; empty tokens are dropped.
    void setDelimiter(std::string delimiters);
    void setDelimiter(std::string delimiters, bool nullAllowed);

    // Replaces mTokens and mTokenSize with the tokens of the text; always 0.
    int parseString(std::string text);
    int GetTokenPoolSize();
    // Debugging dump of the tokens on standard output.
    void printTokenString();

    std::vector<std::string> mTokens;
    int mTokenSize;
    std::string mDelimiter;
    bool mNullAllowed;
};
