// Raw query tokenizer: cuts a query text (UTF-8) into words, quoted
// phrases, operator symbols and proximity operators, rejects a few
// characters and lone symbols, and in boolean mode turns the words AND, OR
// and NOT into their symbols.
//
// One tokenizer per lexer; the token list and the message belong to it.
// Nothing is shared.
#pragma once

#include <string>
#include <vector>

class QToken {
public:
    QToken() = default;

    // splitWord, replaceWord and verify in turn; the first non-zero code,
    // or 0. The lexer passes replace = true in boolean mode.
    int Parse(const std::string& query, bool replace);

    // 0, -3001 (no token), -3002 (open phrase), -3003 (unallowed character).
    int splitWord(const std::string& query);
    // Replaces the words AND, OR, NOT (any ASCII case) by & | ! when asked.
    int replaceWord(bool replace);
    // 0, -3004 or -3005 for a lone symbol.
    int verify();
    int makeToLowerCase();
    void clear() { tokens_.clear(); }

    void PrintOut() const;
    void PrintError() const;

    const std::vector<std::string>& tokens() const { return tokens_; }
    // For the lexer, which takes the texts over: nothing reads them after.
    std::vector<std::string>& tokens() { return tokens_; }
    const std::string& errorMessage() const { return error_; }

private:
    std::vector<std::string> tokens_;
    std::string error_;
};
