// Dictionary terms turned into links: one table of terms, text and result.
#include <gtest/gtest.h>

#include <string>
#include <cstring>
#include <string_view>
#include <vector>

#include "query/HyperTextizer.h"
#include "share/diagnostics.h"

namespace {

// Runs the HyperTextizer over short texts and compares the rewritten text, its tokens or its
// printed output with exact expected strings. The linking tests pass a text, a term list and an
// opening and closing template to addLinks, which changes the text in place and fills the
// template's placeholders from the matched term. The token tests call parseText first and then
// read the public token list it leaves behind. Encodings and tag skipping are set on the object
// before the call that depends on them.
const std::string kOpen = "<a href=\"/dict?q=$_HT_URL_TERM\">";
const std::string kClose = "</a>";

// Builds the expected link in the same shape as kOpen and kClose, so the three must change
// together. Nothing is escaped here: the caller passes the term already URL-encoded and the words
// as they stand in the text, as in new%20york beside New York.
std::string link(const std::string& url, const std::string& words) {
    return "<a href=\"/dict?q=" + url + "\">" + words + "</a>";
}

struct LinkCase {
    const char* name;
    std::vector<std::string> terms;
    std::string text;
    std::string out;
    // Rows that leave this out run with tag skipping on.
    bool skipXMLTags = true;
};

TEST(HyperTextizer, LinksTermsInText) {
    // Each syllable is three UTF-8 bytes and each byte becomes one %XX group, so this two-syllable
    // term gives six groups.
    const std::string tree = "\xEB\x82\x98\xEB\xAC\xB4", treeUrl = "%EB%82%98%EB%AC%B4";  // 나무
    const std::string water = "\xEB\xAC\xBC", waterUrl = "%EB%AC%BC";                     // 물
    const std::string particle = "\xEC\x9D\xB4";                                          // 이
    const LinkCase cases[] = {
        {"front of a longer word, case kept", {"data"}, "Databases rock", link("data", "Data") + "bases rock"},
        {"every occurrence", {"rock"}, "rock, rock", link("rock", "rock") + ", " + link("rock", "rock")},
        {"words across a blank", {"new york"}, "New York", link("new%20york", "New York")},
        {"two blanks", {"new york"}, "in new  york", "in " + link("new%20york", "new  york")},
        {"a hyphen", {"new york"}, "new-york", link("new%20york", "new-york")},
        {"a line end", {"new york"}, "new\nyork", link("new%20york", "new\nyork")},
        {"the last word's front", {"new york"}, "new yorker", link("new%20york", "new york") + "er"},
        {"not across a tab", {"new york"}, "new\tyork", "new\tyork"},
        {"not across a tag", {"new york"}, "new <b>york</b>", "new <b>york</b>"},
        {"not a missing word", {"new york"}, "new jersey", "new jersey"},
        {"two Korean syllables with a particle",
         {tree},
         tree + particle + " " + tree,
         link(treeUrl, tree) + particle + " " + link(treeUrl, tree)},
        {"one syllable only alone",
         {water},
         water + particle + " " + water,
         water + particle + " " + link(waterUrl, water)},
        {"never inside an anchor",
         {"rock"},
         "<a href=\"x\">rock</a> <A>rock</A> rock",
         "<a href=\"x\">rock</a> <A>rock</A> " + link("rock", "rock")},
        {"other elements beginning with a",
         {"rock"},
         "<abbr>rock</abbr> rock",
         "<abbr>" + link("rock", "rock") + "</abbr> " + link("rock", "rock")},
        {"right before a tag", {"rock"}, "rock<br/>", link("rock", "rock") + "<br/>"},
        {"markup skipped", {"rock"}, "<img alt=\"rock\"/>", "<img alt=\"rock\"/>"},
        {"markup not skipped", {"rock"}, "<img alt=\"rock\"/>", "<img alt=\"" + link("rock", "rock") + "\"/>", false},
        {"longer term first",
         {"data", "database"},
         "database data",
         link("database", "database") + " " + link("data", "data")},
        {"trailing delimiters after the word", {"c++"}, "c++ and c", link("c%2B%2B", "c++") + " and c"},
        {"trailing delimiters missing", {"c++"}, "c and c+", "c and c+"},
        {"term of delimiters only", {"--"}, "a -- b", "a -- b"},
        {"nothing links", {"zebra"}, "rock on", "rock on"},
        {"no terms", {}, "rock on", "rock on"},
        {"empty text", {"rock"}, "", ""},
    };
    for (const LinkCase& c : cases) {
        // A new object per row keeps tokens and settings of one row from reaching the next.
        HyperTextizer h;
        h.setSkipXMLTags(c.skipXMLTags);
        // addLinks writes its result into its argument, so the const row is copied first.
        std::string text = c.text;
        // The return value is 0 even for rows where nothing is linked, the term list is empty or
        // the text is empty.
        EXPECT_EQ(h.addLinks(text, c.terms, kOpen, kClose), 0);
        EXPECT_EQ(text, c.out) << c.name;
    }
}

TEST(HyperTextizer, TermTextIsEscapedForMarkup) {
    HyperTextizer h;
    std::string text = "it's rock\" on";
    // The quote characters are escaped only where the term fills the template; the matched words
    // between the tags keep their raw form.
    h.addLinks(text, {"it's", "rock\""}, "<span title=\"$_HT_NORMAL_TERM\">", "</span>");
    EXPECT_EQ(text, "<span title=\"it&apos;s\">it's</span> <span title=\"rock&quot;\">rock\"</span> on");

    // both placeholders in one template
    std::string odd = "$_HT_NORMAL_TERM";
    // Placeholders are filled in the template only. The HT inside the text's own $_HT_NORMAL_TERM
    // is linked as a plain word, and the rest of that text stays literal.
    h.addLinks(odd, {"HT"}, "[$_HT_NORMAL_TERM|$_HT_URL_TERM]", "[/]");
    EXPECT_EQ(odd, "$_[HT|HT]HT[/]_NORMAL_TERM");
}

TEST(HyperTextizer, EncodingNamesAndUrlEncoding) {
    HyperTextizer h;
    h.setOutURLTextEncoding("EUC-KR");
    h.setDictTextEncoding("EUC-KR");
    // The encoding name is stored in lower case.
    EXPECT_EQ(h.outURLTextEncoding, "euc-kr");
    std::string text = "\xEB\x82\x98\xEB\xAC\xB4 x";        // 나무 in UTF-8
    // The term and the text hold the same word in different bytes, so a match needs a conversion.
    // The URL then carries the EUC-KR bytes while the linked words stay UTF-8.
    h.addLinks(text, {"\xB3\xAA\xB9\xAB"}, kOpen, kClose);  // 나무 in EUC-KR
    EXPECT_EQ(text, link("%B3%AA%B9%AB", "\xEB\x82\x98\xEB\xAC\xB4") + " x");
}

TEST(HyperTextizer, TokensOfMarkup) {
    HyperTextizer h;
    h.parseText("<a x>y</a> z", false);
    std::vector<std::pair<std::string, int>> got;
    std::vector<bool> linked;
    for (const _httoken_t& t : h.tokens) {
        got.emplace_back(t.text, t.type);
        linked.push_back(t.linked);
    }
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, int>>{
                  {"<", 0}, {"a", 2}, {"x", 2}, {">", 0}, {"y", 1}, {"<", 0}, {"/", 0}, {"a", 2}, {">", 0}, {"z", 1}}));
    // The flag starts at the anchor's name, not at its opening bracket, and lasts through the
    // bracket that closes the end tag.
    EXPECT_EQ(linked, (std::vector<bool>{false, true, true, true, true, true, true, true, true, false}));
    // With true, blanks become tokens of their own; the call above passed false and got none.
    h.parseText("a b", true);
    ASSERT_EQ(h.tokens.size(), 4u);  // a, blank, b, the appended blank
    EXPECT_EQ(h.tokens[3].text, " ");
}

TEST(HyperTextizer, CheckTokenFindsBytePatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        int found;
    };
    // In abcabd the pattern abcd matches three bytes and then fails, and an empty pattern counts
    // as not found.
    const Case cases[] = {{"york", "new york", 1}, {"new", "new york", 1}, {"w y", "new york", 1},
                          {"yorks", "york", 0},    {"abcd", "abcabd", 0},  {"", "x", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HyperTextizer::checkToken(c.pattern, std::strlen(c.pattern), c.text, std::strlen(c.text)), c.found)
            << c.pattern;
}

std::string gPrinted;
// Appends, so output that arrives in several calls is still compared as one string.
void capture(DiagStream, std::string_view text) { gPrinted += text; }

TEST(HyperTextizer, PrintsItsTokens) {
    HyperTextizer h;
    h.parseText("<b>x", false);
    gPrinted.clear();
    DiagnosticsSink old = SetDiagnosticsSink(&capture);
    h.printTokenString();
    // The previous sink goes back before the comparison, so later tests do not write into
    // gPrinted.
    SetDiagnosticsSink(old);
    EXPECT_EQ(gPrinted,
              "---[ print token string , HyperTextizer,396]---------------------------------\n"
              "TOKEN 0= [<]\ttype=HT_TOKEN_SPC\n"
              "TOKEN 1= [b]\ttype=HT_TOKEN_XML\n"
              "TOKEN 2= [>]\ttype=HT_TOKEN_SPC\n"
              "TOKEN 3= [x]\ttype=HT_TOKEN_TXT\n\n");
}

}  // namespace
