// Query parser facade: the stages of a parse in their fixed order, and the
// emission of query nodes.
#include "query/QueryParser.h"

#include <cstdio>

#include "idx/IDX_user.h"
#include "query/IndexTerm.h"
#include "query/Lexer.h"
#include "query/QueryThesaurus.h"
#include "query/token_nodes.h"
#include "share/Conversion.h"
#include "share/diagnostics.h"
#include "share/string_util.h"

// Takes a query string through lexing, checking, expansion and conversion to postfix order, and
// leaves the result as nodes in queryNotation. One of the InitParser methods has to bind the
// section metadata first; it also empties the results of earlier queries. ParseQuery then drives a
// Lexer and a Grammer, with thesaurus expansion before lexing, after conversion, or both. Along
// the way it collects the term, stop-word and highlight lists. These lists grow until the next
// InitParser call, as ParseQuery itself does not empty them.
QueryParser::QueryParser(const std::string& root) {
    IDX_InitIDX(root.c_str());
    mIdxInitialized = true;
}

QueryParser::~QueryParser() {
    if (mIdxInitialized) IDX_CloseIDX();
    // CloseParser leaves a null pointer marked as owned, and deleting null does nothing, so
    // closing first is allowed.
    if (mOwnsMetaReru) delete mMetaReru;
}

namespace {

// Empties the results and puts `meta` in place of the parser's section
// metadata; `owned`: the parser deletes it.
void bind(QueryParser& p, MetaReru* meta, bool owned) {
    p.mNeedLocationInfo = true;
    p.mOriginalQuery.clear();
    p.mExtendQuery.clear();
    p.queryNotation.clear();
    p.mAllTerms.clear();
    p.mPureTerms.clear();
    p.mStopWords.clear();
    p.mHighTerms.clear();
    // The old metadata has to be deleted while mOwnsMetaReru still describes it, before both
    // fields are overwritten.
    if (p.mOwnsMetaReru) delete p.mMetaReru;
    p.mMetaReru = meta;
    p.mOwnsMetaReru = owned;
}

}  // namespace

int QueryParser::InitParser(rm_m* rm, const Q_TABLE_SCHEMA& schema) {
    bind(*this, new MetaReru(rm, schema), true);
    return 0;
}

// The MetaReru object still belongs to the parser and is deleted by it; only the constructor
// chosen differs from InitParser.
int QueryParser::InitParserBorrowing(rm_m* rm, const Q_TABLE_SCHEMA& schema) {
    bind(*this, new MetaReru(rm, schema, MetaReru::Borrowing{}), true);
    return 0;
}

// The caller keeps ownership, so meta has to stay alive until the parser is closed or bound to
// something else.
int QueryParser::InitParserShared(MetaReru& meta) {
    bind(*this, &meta, false);
    return 0;
}

int QueryParser::CloseParser() {
    if (mOwnsMetaReru) delete mMetaReru;
    mMetaReru = nullptr;
    mOwnsMetaReru = true;
    return 0;
}

namespace {

std::string space_operator_text(TY_TOKENTYPE t) {
    switch (t) {
        case TY_OR: return "|";
        case TY_NOT: return "!";
        case TY_WITHIN: return " /W1 ";
        case TY_NEAR: return " /N1 ";
        default: return "&";
    }
}

// Every value of every operand through the thesaurus; the quotes the
// expansion writes replace the quote marks.
void expand_values(std::vector<NToken>& tokens, const std::vector<int>& levels, bool booleanForm, bool wordsOnly) {
    for (NToken& t : tokens) {
        // Before conversion the operands are picked by token type, in the postfix list by their
        // being words.
        if (wordsOnly ? t.stringType != ST_WORD : t.tokenType != TY_SECTION) continue;
        for (NTokenValue& v : t.sectionValues) {
            v.value = ExpandThesaurus(v.value, levels, v.qt_type, booleanForm);
            // The mark is cleared only after ExpandThesaurus has received it as an argument.
            if (v.qt_type == QT_YES) v.qt_type = QT_NO;
        }
    }
}

// Whether the section's index holds a value as one term (as-is, numeric,
// and the whole phrase of an as-is morphological section): a quoted value
// there is one term, whatever blanks or operator characters it holds.
bool looksValuesUpWhole(MetaReru* meta, const NToken& t) {
    // The first section name alone decides. An operand without names, or with an unknown section,
    // is not treated as looked up whole.
    const MetaSection* sec =
        meta == nullptr || t.sectionNames.empty() ? nullptr : meta->FindMetaSection(t.sectionNames[0]);
    if (sec == nullptr) return false;
    switch (sec->idxType) {
        case IDX_INDEX_BY_TOKEN:
        case IDX_INDEX_BY_CHAR:
        case IDX_INDEX_BY_MA:
        case IDX_INDEX_BY_MIX_CHAR:
        case IDX_INDEX_BY_MIX_MA: return false;
        default: return true;
    }
}

void unquote(std::vector<NToken>& postfix) {
    for (NToken& t : postfix) {
        t.quoteType = QT_NO;
        for (NTokenValue& v : t.sectionValues) v.qt_type = QT_NO;
    }
}

}  // namespace

// Expands the query before the real parse: it lexes the text, expands the values, and writes
// everything back as query text for ParseQuery to lex again. Each operand is written with its own
// names, so title:(a|b) comes back as (title:a|title:b) if the thesaurus adds nothing. working is
// replaced only on success.
int QueryParser::preLexingThesaurus(const std::vector<int>& levels, std::string& working) {
    int rc = LoadThesaurus(thesaurus_source_files);
    if (rc != 0) return rc;
    Lexer lexer;
    if ((rc = lexer.Process(working, booleanMode(), mErrorMsg)) != 0) return rc;
    std::vector<NToken>& tokens = lexer.tokens();
    expand_values(tokens, levels, booleanMode(), false);
    std::string text;
    for (const NToken& t : tokens) {
        switch (t.tokenType) {
            case TY_SECTION: {
                // the names were collected right to left: write them as written
                for (std::size_t n = t.sectionNames.size(); n-- > 0;) {
                    text += t.sectionNames[n];
                    if (n > 0) text += ",";
                }
                const char q = t.qualifier.empty() ? '\0' : t.qualifier[0];
                // A comparison writes its sign in place of the colon. A range keeps the colon, and
                // its ~ goes between the values below, giving price:10~20.
                text += (q == '<' || q == '=' || q == '>') ? t.qualifier : ":";
                for (std::size_t i = 0; i < t.sectionValues.size(); ++i) {
                    if (i > 0) {
                        if (!t.qualifier.empty()) {
                            text += t.qualifier;
                        } else if (!booleanMode()) {
                            text += " ";
                        } else {
                            DiagnoseFormat(DiagStream::Out, "QF=%s\n", space_operator_text(mTmOperatorMatchToSpace).c_str());
                            // In Boolean mode the blank between two values is written as an
                            // explicit operator, so title:red car becomes title:red&car when
                            // blanks mean and.
                            text += space_operator_text(mTmOperatorMatchToSpace);
                        }
                    }
                    text += t.sectionValues[i].value;
                }
                break;
            }
            case TY_AND: text += "&"; break;
            case TY_OR: text += "|"; break;
            case TY_NOT: text += "!"; break;
            case TY_WITHIN: text += " /W" + t.tokenValue + " "; break;
            case TY_NEAR: text += " /N" + t.tokenValue + " "; break;
            default: text += t.tokenValue;
        }
    }
    working = text;
    return 0;
}

// Expands the words of the finished postfix list, writes it out as text and parses that again,
// since an expansion can bring in operators and further words. main is replaced only at the end.
// After a failure its postfix list may already hold expanded values, so the caller has to give up
// the query.
int QueryParser::postConversionThesaurus(const std::vector<int>& levels, Grammer& main) {
    DiagnoseFormat(DiagStream::Out, "[QueryParser] Query Thesaurus Levels to Expand=");
    for (int l : levels) DiagnoseFormat(DiagStream::Out, "%d ", l);
    DiagnoseFormat(DiagStream::Out, "\n");
    int rc = LoadThesaurus(thesaurus_source_files);
    if (rc != 0) return rc;
    expand_values(main.postfix(), levels, booleanMode(), true);
    std::string text;
    if ((rc = main.TraverseRPN(text)) != 0) return rc;
    std::optional<Grammer> checked;
    if ((rc = checkedGrammer(text, true, checked)) != 0) return rc;
    Grammer& g = *checked;
    rc = booleanMode() ? g.expandInfixByBoolean() : g.expandInfixByVector();
    if (rc != 0) return rc;
    // The lists still hold the terms of the first pass. The add methods refuse duplicates, so this
    // pass contributes only what the expansion brought in.
    getAllWords(g.infix());
    getStopwordsPurewords(g.infix());
    if (g.ConvertInfixToRPN() != 0) return -3402;
    main = std::move(g);
    return 0;
}

// Lexes and checks a text that an earlier pass produced, with removal of single characters and
// term expansion switched off. out is filled before the checks run, so a filled out does not mean
// success: callers have to test the returned code.
int QueryParser::checkedGrammer(const std::string& text, bool thesaurus, std::optional<Grammer>& out) {
    Lexer lexer;
    int rc = lexer.Process(text, booleanMode(), mErrorMsg);
    if (rc != 0) return rc;
    Grammer& g = out.emplace(std::move(lexer), mMetaReru);
    g.SetRemoveSingleCharWord(false);
    g.SetUseTermExpansion(0);
    g.SetUseThesaurusExpansion(thesaurus);
    if ((rc = g.CheckSyntaxs()) != 0) return rc;
    if ((rc = g.CheckSemantics()) != 0) {
        mErrorMsg = g.errorMessage();
        return rc;
    }
    return 0;
}

// Parses the written-out text again and puts the new grammar in place of main on success only.
// Pointers into the old postfix list are of no use afterwards.
int QueryParser::reparseExtended(const std::string& extended, Grammer& main) {
    std::optional<Grammer> checked;
    int rc = checkedGrammer(extended, false, checked);
    if (rc != 0) return rc;
    Grammer& g = *checked;
    if (booleanMode()) {
        // multi-word values the thesaurus brought in stay phrases
        g.SetOperatorForSpace(TY_WITHIN);
        g.expandSpace();
    }
    if (g.ConvertInfixToRPN() != 0) return -3402;
    main = std::move(g);
    return 0;
}

// Runs the whole parse and returns 0 or the code of the first stage that fails. mOriginalQuery
// keeps the text as given, while working may be rewritten by the thesaurus before it is lexed.
int QueryParser::ParseQuery(const std::string& query, bool optimise) {
    const IndexTermParseScope analyses;
    mOriginalQuery = query;
    std::string working = query;
    mErrorMsg.clear();
    std::vector<int> preLevels, postLevels;
    for (int l : thesaurus_levels) {
        // The sign of a level picks the stage: -2 is expanded as level 2 before lexing, while 3,
        // and 0 too, go to the expansion after conversion.
        if (l < 0)
            preLevels.push_back(-l);
        else
            postLevels.push_back(l);
    }
    int rc = 0;
    if (!preLevels.empty() && (rc = preLexingThesaurus(preLevels, working)) != 0) return rc;

    Lexer lexer;
    // Only in Boolean mode are the words and, or and not read as operators; otherwise they remain
    // search words.
    if ((rc = lexer.Process(working, booleanMode(), mErrorMsg)) != 0) return rc;
    Grammer g(std::move(lexer), mMetaReru);
    g.SetOperatorForSpace(mTmOperatorMatchToSpace);
    g.SetRemoveSingleCharWord(mRemoveSingleCharWord);
    g.SetUseTermExpansion(mUseTermExpansion);
    if ((rc = g.CheckSyntaxs()) != 0) return rc;
    if ((rc = g.expandMultipleSections()) != 0) return rc;
    if ((rc = g.CheckSemantics()) != 0) {
        mErrorMsg = g.errorMessage();
        return rc;
    }
    if (booleanMode() && (rc = g.expandSpace()) != 0) return rc;
    if (g.expandUnionSections() != 0) return -3401;
    // The terms are taken from the infix list before the expansion below works on it, while the
    // stop-word marks are read after that expansion.
    getAllWords(g.infix());
    rc = booleanMode() ? g.expandInfixByBoolean() : g.expandInfixByVector();
    if (rc != 0) return rc;
    getStopwordsPurewords(g.infix());
    if (g.ConvertInfixToRPN() != 0) return -3402;

    if (!postLevels.empty() && (rc = postConversionThesaurus(postLevels, g)) != 0) return rc;

    // The extended text carries no quotes. The re-read of a thesaurus
    // expansion reads a text in which a quoted value of a section that
    // looks values up whole keeps its quotes: read without them, "a&b"
    // would become two terms and an operator, "a b" two words.
    std::vector<NTokenValue*> quotedWhole;
    // The pointers lead into g's postfix list, so nothing may resize or replace that list until
    // the marks are set again below.
    if (!postLevels.empty())
        for (NToken& t : g.postfix())
            if (t.stringType == ST_WORD && looksValuesUpWhole(mMetaReru, t))
                for (NTokenValue& v : t.sectionValues)
                    if (v.qt_type == QT_YES) quotedWhole.push_back(&v);
    unquote(g.postfix());
    std::string extended;
    // Without a thesaurus re-read the text of the optimised notation below
    // replaces this one, which then only has to be possible.
    if (optimise && postLevels.empty()) {
        if ((rc = g.CheckRPN()) != 0) return rc;
    } else if ((rc = g.TraverseRPN(extended)) != 0) {
        return rc;
    }
    if (!postLevels.empty()) {
        // Puts the marks back only for the text that is parsed again; extended was already written
        // without quotes and is what mExtendQuery receives. Once reparseExtended has replaced g,
        // quotedWhole must not be used.
        for (NTokenValue* v : quotedWhole) v->qt_type = QT_YES;
        std::string reread;
        if ((rc = g.TraverseRPN(reread)) != 0) return rc;
        if ((rc = reparseExtended(reread, g)) != 0) return rc;
        unquote(g.postfix());
    }
    mExtendQuery = extended;

    if (optimise) {
        if ((rc = g.OptimiseRPN()) != 0) return rc;
        if ((rc = g.TraverseRPN(extended)) != 0) return rc;
        mExtendQuery = extended;
    }
    // checkSections lets a lone star through because it is the last byte of its value, so the bare
    // star is refused here, after all expansion.
    for (const NToken& t : g.postfix()) {
        if (t.stringType != ST_WORD) continue;
        for (const NTokenValue& v : t.sectionValues)
            if (v.value == "*") {
                mErrorMsg = "token: * - illegal usage";
                return -3004;
            }
    }
    return storeToRedoStruct(g.postfix());
}

// Makes one node for each postfix token, in the same order. Names and values are moved out of the
// tokens, so the postfix list can't be used for anything else afterwards.
int QueryParser::storeToRedoStruct(std::vector<NToken>& postfix) {
    queryNotation.clear();
    queryNotation.reserve(postfix.size());
    bool proximity = false;
    for (NToken& t : postfix) {
        RureDavar& node = queryNotation.emplace_back();
        switch (t.tokenType) {
            case TY_SECTION: {
                node.NodeType = QNODE_OPERAND;
                node.VectorOption = mTmOperatorMatchToSpace == TY_OR ? VECTOR_OR : VECTOR_AND;
                // Only the first section name reaches the node.
                if (!t.sectionNames.empty()) node.SectionName = std::move(t.sectionNames[0]);
                const std::string& q = t.qualifier;
                std::vector<NTokenValue>& vs = t.sectionValues;
                const QOPERAND_TYPE relation = ComparisonOperand(q);
                if (relation != QOPERAND_UNDEF) {
                    node.OperandType = relation;
                    if (!vs.empty()) node.Terms.push_back(std::move(vs[0].value));
                    // Stopword runs parallel to Terms, so it needs the same length even where no
                    // term is marked.
                    node.Stopword.assign(node.Terms.size(), false);
                } else if (q == "~") {
                    node.OperandType = QOPERAND_RANGE;
                    for (std::size_t i = 0; i < vs.size() && i < 2; ++i) node.Terms.push_back(std::move(vs[i].value));
                    node.Stopword.assign(node.Terms.size(), false);
                } else {
                    bool star = false, percent = false;
                    node.Terms.reserve(vs.size());
                    for (NTokenValue& v : vs) {
                        // Both searches have to come before the value is moved into Terms.
                        star = star || v.value.find('*') != std::string::npos;
                        percent = percent || v.value.find('%') != std::string::npos;
                        node.Stopword.push_back(v.sw_type == SW_YES);
                        node.Terms.push_back(std::move(v.value));
                    }
                    // A star in any value outweighs a percent sign: ab* gives QOPERAND_CONTAIN, a%
                    // gives QOPERAND_LIKE, and the two together give QOPERAND_CONTAIN.
                    node.OperandType = star ? QOPERAND_CONTAIN : percent ? QOPERAND_LIKE : QOPERAND_EQUAL;
                }
                break;
            }
            default:
                OperatorNodeFromToken(t, node);
                proximity = proximity || t.tokenType == TY_WITHIN || t.tokenType == TY_NEAR;
                break;
        }
    }
    // A Boolean query needs positions only if it has a within or near operator. A vector query
    // asks for them in every case, and any other method leaves the flag as it was.
    if (mSearchMethod == MODEL_VECTOR)
        mNeedLocationInfo = true;
    else if (mSearchMethod == MODEL_BOOLEAN)
        mNeedLocationInfo = proximity;
    return 0;
}

// ---- term and highlight lists ----

bool is_term_exist(const std::vector<section_t>& list, const std::string& section, const std::string& term) {
    for (const section_t& s : list)
        if (s.secName == section && s.secVal == term) return true;
    return false;
}

// Keeps one entry for each pair of section and term. If the pair turns up again with a mixed index
// type and the stored type is not mixed, the entry takes the new type and Hanja setting; a mixed
// entry is never changed back.
int add_high_term(std::vector<high_section_t>& list, const std::string& section, const std::string& term,
                  unsigned char idxType, bool hanjaToHangul) {
    auto mixed = [](unsigned char t) { return t == IDX_INDEX_BY_MIX_CHAR || t == IDX_INDEX_BY_MIX_MA; };
    for (high_section_t& h : list) {
        if (h.secName != section || h.secVal != term) continue;
        if (!mixed(h.idxType) && mixed(idxType)) {
            h.idxType = idxType;
            h.useHanjaToHangul = hanjaToHangul;
        }
        return 0;
    }
    list.emplace_back(section, term, idxType, hanjaToHangul);
    return 0;
}

// A repeated term returns -1 and is not tested for being a stop word again. The test runs only
// without term expansion. As IsStopword says yes for an unknown section, terms of such a section
// land in mStopWords.
int QueryParser::addAllTerm(const std::string& section, const std::string& term) {
    if (is_term_exist(mAllTerms, section, term)) return -1;
    mAllTerms.emplace_back(section, term);
    if (mUseTermExpansion == 0 && mMetaReru != nullptr && mMetaReru->IsStopword(section, term))
        addStopWord(section, term);
    return 0;
}

int QueryParser::addPureTerm(const std::string& section, const std::string& term) {
    if (is_term_exist(mPureTerms, section, term)) return -1;
    mPureTerms.emplace_back(section, term);
    return 0;
}

int QueryParser::addStopWord(const std::string& section, const std::string& term) {
    if (is_term_exist(mStopWords, section, term)) return -1;
    mStopWords.emplace_back(section, term);
    return 0;
}

// Records the term under the sections that hold the text: a basic section under its own name, a
// virtual one under each source section but with the virtual section's index type. Union and
// unknown sections add nothing.
int QueryParser::addHighlightTerm(const std::string& section, const std::string& term) {
    const MetaSection* found = mMetaReru == nullptr ? nullptr : mMetaReru->FindMetaSection(section);
    if (found == nullptr) return 0;
    const MetaSection& ms = *found;
    if (ms.secType == QP_SEC_BASIC) {
        add_high_term(mHighTerms, section, term, ms.idxType, ms.hanja);
    } else if (ms.secType == QP_SEC_VIRTUAL) {
        for (const std::string& src : ms.srcSecName) add_high_term(mHighTerms, src, term, ms.idxType, ms.hanja);
    }
    return 0;
}

// Breaks each operand value into index terms by the settings of its section and adds them to
// mAllTerms. An unknown section is reported and then handled with default settings.
int QueryParser::getAllWords(const std::vector<NToken>& infix) {
    IndexTerm it(mRemoveSingleCharWord, mUseTermExpansion);
    std::vector<std::string> terms;
    for (const NToken& t : infix) {
        if (t.tokenType != TY_SECTION || t.sectionNames.empty()) continue;
        const std::string& s = t.sectionNames[0];
        static const MetaSection none;
        // addAllTerm looks up this same section again through IsStopword. That lookup finds the
        // stored entry and adds none while ms is in use.
        const MetaSection* found = mMetaReru == nullptr ? nullptr : mMetaReru->FindMetaSection(s);
        if (found == nullptr)
            DiagnoseFormat(DiagStream::Out, "[QueryParser] getAllWords: GetMetaSection failed: %s\n", s.c_str());
        const MetaSection& ms = found != nullptr ? *found : none;
        STRUCT_OPTION_IDX opt{};
        opt.stem = ms.stemming ? 1 : 0;
        opt.hj_hg = ms.hanja ? 1 : 0;
        for (const NTokenValue& v : t.sectionValues) {
            // A value with a star is not broken up: ab* is added as the single term ab.
            if (v.value.find('*') != std::string::npos) {
                std::string trimmed = v.value;
                StringUtil::TrimString(trimmed, "*");
                addAllTerm(s, trimmed);
                continue;
            }
            unsigned char type = ms.idxType;
            // A quoted value is split by token whatever the section's own index type is, except in
            // the term expansion modes 2 and 3.
            if (v.qt_type == QT_YES && mUseTermExpansion != 2 && mUseTermExpansion != 3) type = IDX_INDEX_BY_TOKEN;
            it.IndexHighlightString(v.value, type, opt, terms);
            for (const std::string& term : terms) addAllTerm(s, term);
        }
    }
    return 0;
}

// Needs mAllTerms, so getAllWords has to run first. Stop words marked in the values are collected
// before the second loop, which passes the remaining terms to the highlight and pure lists: with
// the terms the and cat, and the marked as a stop word, only cat goes on.
int QueryParser::getStopwordsPurewords(const std::vector<NToken>& infix) {
    for (const NToken& t : infix) {
        if (t.tokenType != TY_SECTION || t.sectionNames.empty()) continue;
        for (const NTokenValue& v : t.sectionValues)
            if (v.sw_type == SW_YES) addStopWord(t.sectionNames[0], v.value);
    }
    for (const section_t& e : mAllTerms) {
        if (is_term_exist(mStopWords, e.secName, e.secVal)) continue;
        addHighlightTerm(e.secName, e.secVal);
        addPureTerm(e.secName, e.secVal);
    }
    return 0;
}
