// Delimiter-set tokenizer.
#include "share/string_token.h"

#include "share/diagnostics.h"

// Cuts a text at every byte that belongs to a delimiter set, ";" until setDelimiter changes it.
// The delimiters must be set before parseString, which replaces the tokens and the count of the
// call before; GetTokenPoolSize and printTokenString then read that result.
StrToken::StrToken() : mTokenSize(0), mDelimiter(";"), mNullAllowed(false) {}

void StrToken::setDelimiter(std::string delimiters) {
    mDelimiter = std::move(delimiters);
    // This form also switches empty tokens off again, whatever an earlier call chose.
    mNullAllowed = false;
}

void StrToken::setDelimiter(std::string delimiters, bool nullAllowed) {
    mDelimiter = std::move(delimiters);
    mNullAllowed = nullAllowed;
}

int StrToken::parseString(std::string text) {
    // Appending the whole set closes the last token (and, with empty tokens
    // kept and a set of several bytes, adds empty ones after it).
    const std::string work = text + mDelimiter;
    mTokens.clear();
    std::string::size_type start = 0;
    for (std::string::size_type i = 0; i < work.size(); ++i) {
        if (mDelimiter.find(work[i]) == std::string::npos) continue;
        // With ";" the text "a;;b" gives "a" and "b", and an empty token between them only when
        // empty tokens are allowed.
        if (i > start || mNullAllowed) mTokens.push_back(work.substr(start, i - start));
        start = i + 1;
    }
    mTokenSize = static_cast<int>(mTokens.size());
    return 0;
}

int StrToken::GetTokenPoolSize() { return mTokenSize; }

void StrToken::printTokenString() {
    DiagnoseLine(DiagStream::Out, "---[ print token string , string_token," + std::to_string(__LINE__) +
                                      "]---------------------------------");
    for (size_t i = 0; i < mTokens.size(); ++i)
        DiagnoseLine(DiagStream::Out, "TOKEN " + std::to_string(i) + "= [" + mTokens[i] + "]");
    DiagnoseLine(DiagStream::Out, "");
}
