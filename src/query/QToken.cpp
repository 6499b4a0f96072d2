// Raw query tokenizer.
#include "query/QToken.h"

#include <cstdio>
#include <string_view>

#include "share/diagnostics.h"
#include "share/string_util.h"

namespace {

// Cuts a query into raw tokens, turns operator words into operator signs and refuses tokens that
// are a lone punctuation mark. Parse runs these three steps in order over the shared tokens_ and
// stops at the first non-zero code, so after a failure tokens_ may hold only part of the query. A
// phrase is stored with one leading quote mark and no closing one. That mark tells it from a plain
// word and keeps it out of the two later steps.
void flush(std::string& buffer, std::vector<std::string>& tokens) {
    if (!buffer.empty()) {
        tokens.push_back(buffer);
        buffer.clear();
    }
}

}  // namespace

int QToken::Parse(const std::string& query, bool replace) {
    tokens_.clear();
    int rc = splitWord(query);
    if (rc == 0) rc = replaceWord(replace);
    if (rc == 0) rc = verify();
    return rc;
}

int QToken::splitWord(const std::string& query) {
    // A short query's tokens fit without the list growing step by step.
    tokens_.reserve(16);
    std::string buffer;
    bool inPhrase = false;
    const std::size_t n = query.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = query[i];
        if (inPhrase && c != '"') {
            // An escaped quote mark becomes part of the phrase, and a backslash before anything
            // else is kept as it is.
            if (c == '\\' && i + 1 < n && query[i + 1] == '"') {
                buffer.push_back('"');
                ++i;
            } else {
                buffer.push_back(c);
            }
            continue;
        }
        switch (c) {
            case '\t':
            case ' ': flush(buffer, tokens_); break;
            case '!':
            case '&':
            case '(':
            case ')':
            case ',':
            case ':':
            case '=':
            case '|':
            case '~':
                flush(buffer, tokens_);
                tokens_.emplace_back(1, c);
                break;
            case '"':
                flush(buffer, tokens_);
                if (inPhrase) {
                    inPhrase = false;
                } else {
                    inPhrase = true;
                    // With the mark in the buffer even an empty phrase is not empty text, so flush
                    // still emits a token for it.
                    buffer.push_back('"');
                }
                break;
            // The plus sign vanishes without ending the token, so a+b is read as ab.
            case '+': break;
            case '/':
                if (i + 1 == n) {
                    buffer.push_back(c);
                } else {
                    const char next = query[i + 1];
                    // The letter's case is evened out here, and digits after it start the next
                    // token: cat/w3 gives cat, /W and 3.
                    if (next == 'N' || next == 'n' || next == 'W' || next == 'w') {
                        flush(buffer, tokens_);
                        tokens_.push_back((next == 'N' || next == 'n') ? "/N" : "/W");
                        ++i;
                    } else {
                        buffer.push_back(c);
                    }
                }
                break;
            case '<':
            case '>':
                flush(buffer, tokens_);
                // Both characters are taken together, so that >= reaches the lexer as one relation
                // sign.
                if (i + 1 < n && query[i + 1] == '=') {
                    tokens_.push_back(std::string(1, c) + "=");
                    ++i;
                } else {
                    tokens_.emplace_back(1, c);
                }
                break;
            case '[':
            case ']':
            case '{':
            case '}': error_ = std::string("unallowed character : ") + c; return -3003;
            default: buffer.push_back(c);
        }
    }
    if (inPhrase) {
        error_ = "position : " + std::to_string(n);
        return -3002;
    }
    flush(buffer, tokens_);
    // An empty query, or one of blanks only, ends here.
    return tokens_.empty() ? -3001 : 0;
}

int QToken::replaceWord(bool replace) {
    if (!replace) return 0;
    // Most tokens are one or two bytes: they are upper-cased where they are
    // compared, without a copy of each.
    for (std::string& t : tokens_) {
        if (t.size() < 2 || t.size() > 3) continue;
        char upper[3] = {};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(t[i]);
            // The unsigned subtraction needs just one comparison: n gives 110 - 97 = 13 and
            // becomes N, while the digit 1 gives 49 - 97, which wraps to a huge number and stays
            // unchanged.
            upper[i] = static_cast<char>(static_cast<unsigned>(b - 'a') < 26u ? b - 0x20 : b);
        }
        const std::string_view u(upper, t.size());
        if (u == "AND")
            t = "&";
        else if (u == "OR")
            t = "|";
        else if (u == "NOT")
            t = "!";
    }
    return 0;
}

// Only one-byte tokens are tested, so a-b passes while a lone - fails. A phrase holding just - is
// two bytes long with its leading mark and passes too.
int QToken::verify() {
    for (const std::string& t : tokens_) {
        if (t.size() != 1) continue;
        switch (t[0]) {
            case '\'':
            case '-':
            case '.':
            case '_':
            case '`': error_ = "token : " + t; return -3004;
            case '*':
            case '+':
            case '/': error_ = "token : " + t; return -3005;
            default: break;
        }
    }
    return 0;
}

int QToken::makeToLowerCase() {
    for (std::string& t : tokens_) StringUtil::ToLowerCase(t);
    return 0;
}

void QToken::PrintOut() const {
    for (std::size_t i = 0; i < tokens_.size(); ++i) DiagnoseFormat(DiagStream::Out, "[%zu] %s\n", i, tokens_[i].c_str());
}

void QToken::PrintError() const { DiagnoseFormat(DiagStream::Out, "[%s]\n", error_.c_str()); }
