// Query lexer: turns the raw tokens of the tokenizer into typed tokens and
// resolves the section qualifiers (title:apple, (title,body):x, price<100,
// year:2000~2010). Its output, an infix vector of NToken in which every
// word sits inside an operand that names its sections, is the grammar's
// input.
//
// One lexer per parse; it owns its tokenizer and token vector. Nothing is
// shared.
#pragma once

#include <string>
#include <vector>

#include "query/NToken.h"
#include "query/QToken.h"

// The longest value (word or phrase) a query may hold, in bytes.
constexpr std::size_t kMaxQueryValueBytes = 4000;

class Lexer {
public:
    Lexer() = default;

    void SetDebug(bool on) { mDebug = on; }

    // Tokenizes, types and qualifies the query. 0 or the first failing
    // stage's code; `errText` gets that stage's message.
    int Process(const std::string& query, bool replace, std::string& errText);

    int parseNToken();
    int makeSectionLumps();
    int checkSections();

    void PrintOut() const;
    void PrintError(const std::string& stage) const;

    const std::vector<NToken>& tokens() const { return mTokens; }
    std::vector<NToken>& tokens() { return mTokens; }
    int errorCode() const { return mErrorCode; }
    int errorPosition() const { return mErrorPos; }
    const std::string& errorMessage() const { return mErrorMsg; }

private:
    // Names left of the qualifier at k (walked right to left), taken out of
    // their tokens; `first` is the leftmost walked token. The walked tokens
    // stay until the qualifier is done, and go with it in one deletion.
    int getSectionName(std::size_t k, std::vector<std::string>& names, std::size_t& first);
    // getSectionName for the qualifier at k, which becomes the current one;
    // a failure gives -3105, kept in mErrorCode.
    int qualifierNames(std::size_t k, std::vector<std::string>& names, std::size_t& first);
    int processSectionColon(std::size_t k);
    int processSectionRelation(std::size_t k);
    int processSectionCandidate();
    void deleteNTokenPos(std::size_t k) { mTokens.erase(mTokens.begin() + static_cast<long>(k)); }
    // Deletes the tokens [from, to).
    void deleteTokens(std::size_t from, std::size_t to);
    NToken& makeOperand(std::size_t j, std::vector<std::string> names, int groupId);

    int mGroupCounter = 0;
    QToken mTokenizer;
    int mErrorCode = 0;
    int mErrorPos = -1;
    std::string mErrorMsg;
    int mQualifierIndex = -1;
    bool mDebug = false;
    std::vector<NToken> mTokens;
};

namespace FormatPrint {
// fill x4, "[ ", text, " ]", fill x(72 - text length).
void PrintRepMsg(const std::string& text, const std::string& fill);
}  // namespace FormatPrint
