// Query lexer: typed tokens and section qualifiers.
#include "query/Lexer.h"

#include <cstdio>

#include "share/Conversion.h"
#include "share/diagnostics.h"
#include "share/quarvel_error.h"
#include "share/string_util.h"

namespace {

// Turns a query string into typed tokens in which the search words carry the names of the sections
// they apply to. Process runs the tokenizer and then three steps over the shared mTokens: typing
// each raw text, folding qualifiers into the operands they govern, and checking the result.
// Folding takes the colons first, then the relation signs, then the words left over. It deletes
// names, signs and joined words as it goes, so indexes shift while tokenPos keeps the place in the
// raw token list. A token still of type TY_UNDEF at the end makes the query fail.
bool isColon(const NToken& t) { return t.stringType == ST_UNDEF && t.tokenValue == ":"; }

}  // namespace

void FormatPrint::PrintRepMsg(const std::string& text, const std::string& fill) {
    QuarvelError::PrintTitle(text, fill);
}

// Returns the first non-zero code, since each step works on mTokens as the one before left it.
// With replace set, the tokenizer turns the words and, or and not into operator tokens.
int Lexer::Process(const std::string& query, bool replace, std::string& errText) {
    int rc = mTokenizer.Parse(query, replace);
    if (rc != 0) {
        errText = mTokenizer.errorMessage();
        return rc;
    }
    // The debug output names each step that fails, and shows the tokens
    // after each step that passes.
    const auto failed = [this](const char* step) {
        if (mDebug) PrintError(step);
    };
    const auto passed = [this](const char* step) {
        if (!mDebug) return;
        FormatPrint::PrintRepMsg(step, "=");
        PrintOut();
    };
    if ((rc = parseNToken()) != 0) {
        errText = mErrorMsg;
        failed("parseNToken");
        return rc;
    }
    passed("parseNToken");
    if ((rc = makeSectionLumps()) != 0) {
        errText = "[" + std::to_string(mErrorPos) + "]";
        failed("makeSectionLumps");
        return rc;
    }
    passed("makeSectionLumps");
    if ((rc = checkSections()) != 0) {
        failed("checkSections");
        return rc;
    }
    passed("checkSections");
    return 0;
}

// Types each raw text by its first character. That is enough because the tokenizer emits operator
// characters as tokens of their own and starts a phrase with a quote mark, so the phrase "&b"
// arrives here as a word.
int Lexer::parseNToken() {
    mTokens.clear();
    // Each raw text is moved into its token once its type is known.
    std::vector<std::string>& raw = mTokenizer.tokens();
    mTokens.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string& r = raw[i];
        NToken t;
        // This is the index in the raw list, not in mTokens: cat /W3 dog has the raw texts cat,
        // /W, 3 and dog, and its tokens get the positions 0, 1 and 3.
        t.tokenPos = static_cast<int>(i);
        bool taken = false;
        switch (r[0]) {
            case '&':
                t.tokenType = TY_AND;
                t.stringType = ST_BOPR;
                break;
            case '|':
                t.tokenType = TY_OR;
                t.stringType = ST_BOPR;
                break;
            case '!':
                t.tokenType = TY_NOT;
                t.stringType = ST_BOPR;
                break;
            case '(': t.stringType = ST_LP; break;
            case ')': t.stringType = ST_RP; break;
            case ',': t.stringType = ST_SOPR; break;
            case ':': t.stringType = ST_UNDEF; break;
            case '<':
            case '=':
            case '>': t.stringType = ST_ROPR; break;
            case '~': t.stringType = ST_RAOPR; break;
            case '/':
                // This test also keeps the read of raw[i + 1] below within the list.
                if (i + 1 == raw.size()) {
                    mErrorCode = -3103;
                    mErrorPos = static_cast<int>(i);
                    mErrorMsg = r + " : bad usage";
                    return mErrorCode;
                }
                if (r == "/W" || r == "/w" || r == "/N" || r == "/n") {
                    t.tokenType = (r == "/W" || r == "/w") ? TY_WITHIN : TY_NEAR;
                    t.stringType = ST_BOPR;
                    // A numeric text after the operator is its distance and is skipped as a token.
                    // Otherwise the distance is 1 and that text is typed on its own.
                    if (Conversion::IsNumeric(raw[i + 1])) {
                        t.tokenValue = std::move(raw[i + 1]);
                        ++i;
                    } else {
                        t.tokenValue = "1";
                    }
                    taken = true;
                } else {
                    t.stringType = ST_WORD;
                }
                break;
            default:
                t.stringType = ST_WORD;
                if (r[0] == '"') {
                    // Drops the tokenizer's leading quote mark and keeps the fact in quoteType. An
                    // empty phrase is the mark alone and gives an empty value.
                    t.tokenValue.assign(r, 1);
                    t.quoteType = QT_YES;
                    taken = true;
                }
        }
        if (!taken) t.tokenValue = std::move(r);
        mTokens.push_back(std::move(t));
    }
    raw.clear();  // what is left are moved-from texts
    return 0;
}

int Lexer::makeSectionLumps() {
    mErrorCode = 0;
    mGroupCounter = 0;
    for (;;) {
        // The search starts from the front again because each call deletes tokens, its own colon
        // among them when it succeeds.
        std::size_t k = 0;
        while (k < mTokens.size() && !isColon(mTokens[k])) ++k;
        if (k == mTokens.size()) break;
        // A bad name list returns -3105 here. A bad group body leaves mErrorCode at 0, so folding
        // stops early but 0 is returned, and checkSections then meets the colon that was left.
        if (processSectionColon(k) != 0) return mErrorCode;
    }
    for (;;) {
        std::size_t k = 0;
        while (k < mTokens.size() && mTokens[k].stringType != ST_ROPR) ++k;
        if (k == mTokens.size()) break;
        if (processSectionRelation(k) != 0) return mErrorCode;
    }
    processSectionCandidate();
    return 0;
}

// Walks left from the sign at k and collects the names, nearest first: for x & (a,b): it gives b,
// a and sets first to 2, the opening parenthesis. The texts are moved out of the tokens, so
// afterwards the caller has to delete the tokens from first up to k or fail the query.
int Lexer::getSectionName(std::size_t k, std::vector<std::string>& names, std::size_t& first) {
    names.clear();
    first = k;  // leftmost walked token
    if (k == 0) return -1;
    int depth = 0;
    bool rightWasWord = false;
    std::size_t i = k;
    while (i > 0) {
        const NToken& t = mTokens[i - 1];
        if (t.tokenType != TY_UNDEF) break;
        // A comma needs a name on both sides, so a,:x and ,a:x are both refused.
        const bool leftIsWord = i >= 2 && mTokens[i - 2].tokenType == TY_UNDEF && mTokens[i - 2].stringType == ST_WORD;
        bool fail = false;
        switch (t.stringType) {
            case ST_WORD:
                // Two words without a comma fail. So cat title:dog is refused at cat: an operand
                // and the next qualifier need an operator between them.
                if (rightWasWord)
                    fail = true;
                else
                    names.push_back(std::move(mTokens[i - 1].tokenValue));
                break;
            case ST_SOPR:
                if (!rightWasWord || !leftIsWord) fail = true;
                break;
            case ST_RP: ++depth; break;
            case ST_LP:
                // This parenthesis encloses the whole term, as in (title:x), so first stays to its
                // right and the parenthesis is kept.
                if (depth == 0) goto done;
                --depth;
                break;
            default: fail = true;
        }
        if (fail) {
            mErrorPos = t.tokenPos;
            names.clear();
            return -1;
        }
        rightWasWord = t.stringType == ST_WORD;
        first = --i;
    }
done:
    if (depth != 0 || names.empty()) {
        mErrorPos = first < mTokens.size() ? mTokens[first].tokenPos : -1;
        names.clear();
        return -1;
    }
    return 0;
}

void Lexer::deleteTokens(std::size_t from, std::size_t to) {
    mTokens.erase(mTokens.begin() + static_cast<long>(from), mTokens.begin() + static_cast<long>(to));
}

// Serves both kinds of sign and reports a failed name list as -3105. A sign that opens the query
// has nothing to its left, hence position -1.
int Lexer::qualifierNames(std::size_t k, std::vector<std::string>& names, std::size_t& first) {
    mQualifierIndex = static_cast<int>(k);
    if (getSectionName(k, names, first) == 0) return 0;
    if (k == 0) mErrorPos = -1;
    mErrorCode = -3105;
    return mErrorCode;
}

// Makes the word at j an operand whose first value is its own lower-cased text. names is taken by
// value, so a caller can move a list in or copy one from another token in mTokens.
NToken& Lexer::makeOperand(std::size_t j, std::vector<std::string> names, int groupId) {
    NToken& t = mTokens[j];
    t.tokenType = TY_SECTION;
    t.sectionNameId = groupId;
    t.sectionNames = std::move(names);
    t.tokenValue = StringUtil::LowerCased(t.tokenValue);
    t.sectionValues.clear();
    t.sectionValues.emplace_back(t.tokenValue, t.swordType, t.quoteType);
    return t;
}

// Applies the names before the colon at k to what follows, up to an operator at depth 0 or the end
// of a parenthesised group. title:red car becomes one operand with two values, and
// title:(red|blue) two operands with one group number. In title:red & blue the word blue is left
// for processSectionCandidate.
int Lexer::processSectionColon(std::size_t k) {
    ++mGroupCounter;
    std::vector<std::string> names;
    std::size_t first = k;
    if (int rc = qualifierNames(k, names, first)) return rc;
    const int group = mGroupCounter;
    int depth = 0;
    ST_STRINGTYPE prev = ST_UNDEF;
    std::size_t lastOperand = k;  // none yet
    std::size_t firstOperand = k;  // none yet
    std::size_t j = k + 1;
    bool failed = false;
    while (j < mTokens.size()) {
        NToken& t = mTokens[j];
        if (t.tokenType == TY_UNDEF && t.stringType == ST_WORD) {
            if (prev == ST_WORD && lastOperand != k) {
                mTokens[lastOperand].sectionValues.emplace_back(StringUtil::LowerCased(t.tokenValue), t.swordType,
                                                                t.quoteType);
                deleteNTokenPos(j);
                continue;
            }
            // The group's first operand takes the names; the others copy
            // them from it, as only tokens after it are ever deleted.
            if (firstOperand == k) {
                makeOperand(j, std::move(names), group);
                firstOperand = j;
            } else {
                makeOperand(j, mTokens[firstOperand].sectionNames, group);
            }
            lastOperand = j;
            prev = ST_WORD;
            ++j;
            continue;
        }
        if (t.stringType == ST_RAOPR && t.tokenType == TY_UNDEF) {
            const bool nextIsWord =
                j + 1 < mTokens.size() && mTokens[j + 1].tokenType == TY_UNDEF && mTokens[j + 1].stringType == ST_WORD;
            // For price:10~20 the operand 10 gets the qualifier ~ and the sign's position, the
            // sign is deleted, and 20 becomes the second value.
            if (prev == ST_WORD && lastOperand != k && nextIsWord) {
                mTokens[lastOperand].qualifier = "~";
                mTokens[lastOperand].tokenPos = t.tokenPos;
                deleteNTokenPos(j);
                // the word on the right now follows a word and joins the range
                continue;
            }
            mErrorPos = t.tokenPos;
            failed = true;
            break;
        }
        if (t.stringType == ST_LP) {
            t.sectionNameId = group;
            ++depth;
        } else if (t.stringType == ST_RP) {
            if (depth == 0) break;
            t.sectionNameId = group;
            if (--depth == 0) {
                prev = ST_RP;
                break;
            }
        } else if (t.stringType == ST_BOPR) {
            if (depth == 0) break;
            t.sectionNameId = group;
        } else {
            // A comma, another colon or a relation sign ends up here, so a qualifier nested in a
            // group, as in title:(a & body:b), fails.
            mErrorPos = t.tokenPos;
            failed = true;
            break;
        }
        prev = t.stringType;
        ++j;
    }
    if (failed || depth != 0) {
        // The tokens ran out before the group was closed, so the error points to the colon.
        if (!failed) mErrorPos = mTokens[k].tokenPos;
        deleteTokens(first, k);  // the names go, the colon stays
        return -1;  // the error code stays 0: checkSections rejects the query
    }
    deleteTokens(first, k + 1);
    return 0;
}

// Folds a comparison: price>=100 becomes one operand named price. Parentheses may enclose the
// value and stay in the list, but only one word is accepted.
int Lexer::processSectionRelation(std::size_t k) {
    std::vector<std::string> names;
    std::size_t first = k;
    if (int rc = qualifierNames(k, names, first)) return rc;
    const std::string relation = mTokens[k].tokenValue;
    int depth = 0;
    bool haveOperand = false;
    bool failed = false;
    std::size_t j = k + 1;
    for (; j < mTokens.size(); ++j) {
        NToken& t = mTokens[j];
        if (t.tokenType == TY_UNDEF && t.stringType == ST_WORD) {
            if (haveOperand) {  // a second word
                failed = true;
                break;
            }
            makeOperand(j, std::move(names), 0);
            // makeOperand has already put the word into sectionValues, so the token's text can now
            // give way to the sign. The compared value is found only in sectionValues from here
            // on.
            t.tokenValue = relation;
            t.qualifier = relation;
            haveOperand = true;
        } else if (t.stringType == ST_LP) {
            ++depth;
        } else if (t.stringType == ST_RP) {
            if (depth == 0 || --depth == 0) break;
        } else if (t.stringType == ST_BOPR) {
            // Within an open parenthesis this leaves depth above 0, so price>(5|7) fails below.
            break;
        } else {
            failed = true;
            break;
        }
    }
    if (failed || depth != 0) {
        mErrorCode = -3104;
        mErrorPos = j < mTokens.size() ? mTokens[j].tokenPos : mTokens[k].tokenPos;
        deleteTokens(first, k);
        return mErrorCode;
    }
    deleteTokens(first, k + 1);
    return 0;
}

// Makes operands of the words that no qualifier reached. They take the names of the nearest
// operand folded before them, so in title:red & blue the word blue gets title too, under a new
// group number. A word ahead of the first such operand gets no names, and checkSections rejects
// it.
int Lexer::processSectionCandidate() {
    // The names of the last operand passed are read where they stand, not
    // copied at every operand: only the current token is ever deleted, so
    // the tokens before it stay in place.
    static const std::vector<std::string> none;
    std::size_t namesAt = 0;
    bool named = false;
    ST_STRINGTYPE prev = ST_UNDEF;
    std::size_t i = 0;
    while (i < mTokens.size()) {
        NToken& t = mTokens[i];
        if (t.tokenType != TY_UNDEF) {
            if (t.tokenType == TY_SECTION) {
                namesAt = i;
                named = true;
            }
        } else if (t.stringType == ST_LP) {
            // getSectionName walks through parentheses only while they are TY_UNDEF, so they may
            // get their type only after the qualifiers are folded.
            t.tokenType = TY_LPAREN;
        } else if (t.stringType == ST_RP) {
            t.tokenType = TY_RPAREN;
        } else if (t.stringType == ST_WORD) {
            if (prev == ST_WORD && i > 0 && mTokens[i - 1].tokenType == TY_SECTION) {
                mTokens[i - 1].sectionValues.emplace_back(StringUtil::LowerCased(t.tokenValue), t.swordType,
                                                          t.quoteType);
                deleteNTokenPos(i);
                continue;
            }
            makeOperand(i, named ? mTokens[namesAt].sectionNames : none, ++mGroupCounter);
        }
        prev = t.stringType;
        ++i;
    }
    return 0;
}

// A stray comma, tilde or colon that no step used up is still TY_UNDEF and fails here. mErrorCode
// can hold a more exact code than the -3105 returned.
int Lexer::checkSections() {
    for (const NToken& t : mTokens) {
        if (t.tokenType == TY_UNDEF) {
            mErrorPos = t.tokenPos;
            return mErrorCode = -3105;
        }
        if (t.tokenType != TY_SECTION) continue;
        if (t.sectionNames.empty() || t.sectionValues.empty()) {
            mErrorPos = t.tokenPos;
            return mErrorCode = -3105;
        }
        // 10~20~30 leaves three values on one operand and fails here.
        if (t.qualifier == "~" && t.sectionValues.size() != 2) {
            mErrorPos = t.tokenPos;
            mErrorCode = -3106;
            return -3105;
        }
        if (!t.qualifier.empty() && t.qualifier != "~" && t.sectionValues.size() != 1) {
            mErrorPos = t.tokenPos;
            mErrorCode = -3104;
            return -3105;
        }
        for (const NTokenValue& v : t.sectionValues) {
            if (v.value.size() > kMaxQueryValueBytes) {
                mErrorPos = t.tokenPos;
                return mErrorCode = -3006;
            }
            // Outside quotes the first star has to be the last byte: ab* passes, a*b has its star
            // at 1 and 1 + 1 is not 3, and ab** fails as well.
            const std::size_t star = v.value.find('*');
            if (v.qt_type != QT_YES && star != std::string::npos && star + 1 != v.value.size()) {
                mErrorPos = t.tokenPos;
                return mErrorCode = -3108;
            }
        }
    }
    return 0;
}

namespace {
const char* typeName(TY_TOKENTYPE t) {
    // Indexed by enum value, so the order of the names has to follow TY_TOKENTYPE.
    static const char* names[] = {"undef", "section", "and", "or", "not", "within", "near", "set", "lparen", "rparen"};
    return (t >= 0 && t <= 9) ? names[t] : "?";
}
}  // namespace

void Lexer::PrintOut() const {
    for (std::size_t i = 0; i < mTokens.size(); ++i) {
        const NToken& t = mTokens[i];
        DiagnoseFormat(DiagStream::Out, "[%zu] type=%s str=%d value=[%s] sw=%d qt=%d qual=[%s] group=%d pos=%d names=", i,
                    typeName(t.tokenType), t.stringType, t.tokenValue.c_str(), t.swordType, t.quoteType,
                    t.qualifier.c_str(), t.sectionNameId, t.tokenPos);
        for (const std::string& n : t.sectionNames) DiagnoseFormat(DiagStream::Out, "%s,", n.c_str());
        DiagnoseFormat(DiagStream::Out, " values=");
        for (const NTokenValue& v : t.sectionValues) DiagnoseFormat(DiagStream::Out, "[%s/%d/%d]", v.value.c_str(), v.sw_type, v.qt_type);
        DiagnoseFormat(DiagStream::Out, "\n");
    }
}

void Lexer::PrintError(const std::string& stage) const {
    DiagnoseFormat(DiagStream::Out, "[Lexer] %s : error %d at %d\n", stage.c_str(), mErrorCode, mErrorPos);
}
