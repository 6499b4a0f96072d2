// Texts read without the DOM parser give what the parser gives: for every
// text below, a peer's buffer (read in one pass when it is in the system's
// own form) and the same text as a file (always the DOM parser's) answer the
// same code, name, version, record and diagnostic lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "support/message_util.h"

namespace {

struct Outcome {
    int rc = 0;
    std::string process, version, record, printed;
};

Outcome outcome(Message& m, int rc, const std::string& printed) {
    Outcome o;
    o.rc = rc;
    o.process = m.body.process;
    o.version = m.received_version;
    o.printed = printed;
    Cparameter_t p;
    if (m.GetParameter(p) == 0) o.record = AssembleText("RETRIEVE", p) + AssembleText("GET_DOCUMENTS_FROM_RESULT", p);
    return o;
}

Outcome fromBuffer(const std::string& text) {
    Message m;
    BeginCapture();
    const int rc = m.ParseMessage(text.c_str(), "XML_BUFFER");
    return outcome(m, rc, EndCapture());
}

// A received buffer whose length the caller has: the text and bytes after
// it up to that length (a NUL ends the text wherever it stands).
Outcome fromSizedBuffer(const std::string& buffer) {
    Message m;
    BeginCapture();
    const int rc = m.ParseMessage(buffer.c_str(), buffer.size(), "XML_BUFFER");
    return outcome(m, rc, EndCapture());
}

Outcome fromFile(const std::string& text) {
    TempDir dir;
    WriteFileBytes(dir.file("m.xml"), text);
    Message m;
    BeginCapture();
    const int rc = m.ParseMessage(dir.file("m.xml").c_str(), "XML_FILE");
    return outcome(m, rc, EndCapture());
}

}  // namespace

TEST(MessageTree, OnePassReadsAsTheParserDoes) {
    Cparameter_t r;
    r.table_namelist = {"T", "U"};
    r.query = "B:water AND B:fire";
    r.method = 2;
    r.integrate.limited_group_counter = 3;
    const std::string retrieve = AssembleText("RETRIEVE", r);
    Cparameter_t g;
    g.set_id = 7;
    g.counter = 10;
    g.section_namelist = {"B", "TITLE"};
    Cdisplay_t d;
    d.section_name = "B";
    d.highlight_method = 2;
    g.displays = {d};
    const std::string page = AssembleText("GET_DOCUMENTS_FROM_RESULT", g);
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<Deep>";
    for (int i = 0; i < 200; ++i) deep += "</Deep>";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"assembled request", retrieve},
        {"assembled page request", page},
        {"trailing line feed and blanks", retrieve + "\n \t"},
        {"lower-case names", Wrap("CHECK_STATUS", "<set_id>Nw==</set_id><counter>5</counter>")},
        {"empty elements both ways", Wrap("X", "<Counter/><Set_ID></Set_ID><Table_Name>VA==</Table_Name>")},
        {"blanks between elements", Wrap("X", " <Counter>4</Counter>\n")},
        {"blanks inside an atom", Wrap("X", "<Counter> 42 </Counter><Method>\t2</Method>")},
        {"unknown and nested elements", Wrap("X", "<Unknown><A><B>x</B></A></Unknown><Counter>1</Counter>")},
        {"deeply nested unknown element", Wrap("X", deep)},
        {"text directly in the envelope", "<Message>junk<Header></Header></Message>"},
        {"names with digits, dots and dashes", Wrap("X", "<a.b-c_1>x</a.b-c_1>")},
        {"version refused", "<Message><Header><Version>3.2.1</Version></Header><Body></Body></Message>"},
        {"no process before the object", "<Message><Body><Object></Object></Body></Message>"},
        // The parser's own: each of these leaves the one-pass reader.
        {"comment", Wrap("X", "<!-- c --><Counter>3</Counter>")},
        {"entity in a text", Wrap("X", "<Set_ID>1&amp;2</Set_ID>")},
        {"character reference", Wrap("X", "<Counter>&#52;</Counter>")},
        {"attribute", Wrap("X", "<Counter a=\"1\">3</Counter>")},
        {"blank in a tag", Wrap("X", "<Counter >3</Counter >")},
        {"CDATA section", Wrap("X", "<Counter><![CDATA[9]]></Counter>")},
        {"carriage return", Wrap("X", "<Query>YQ==\r\n</Query>")},
        {"non-ASCII text", Wrap("X", "<Query>\xea\xb0\x80</Query>")},
        {"XML declaration", "<?xml version=\"1.0\"?>" + retrieve},
        {"processing instruction after the root", retrieve + "<?pi x?>"},
        // Not well-formed: refused by the parser with its code.
        {"mismatched end tag", Wrap("X", "<Counter>3</Count>")},
        {"unclosed element", "<Message><Header>"},
        {"text after the root", retrieve + "x"},
        {"second root", retrieve + "<Message></Message>"},
        {"end tag without start", "</Message>"},
        {"CDATA end in a text", Wrap("X", "<Query>a]]>b</Query>")},
        {"control byte", Wrap("X", std::string("<Query>a\x01</Query>"))},
        {"name beginning with a digit", Wrap("X", "<1a>x</1a>")},
        {"lone less-than", Wrap("X", "<Query>a < b</Query>")},
        {"nothing but a tag start", "<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome buffer = fromBuffer(c.text);
        const Outcome file = fromFile(c.text);
        EXPECT_EQ(buffer.rc, file.rc);
        EXPECT_EQ(buffer.process, file.process);
        EXPECT_EQ(buffer.version, file.version);
        EXPECT_EQ(buffer.record, file.record);
        // The parser's error texts name the source; the readers' lines do not.
        if (file.rc == 0) {
            EXPECT_EQ(buffer.printed, file.printed);
        }
        // With its length given, and with a NUL and other bytes after it
        // within the length, the text reads as it does measured.
        for (const std::string& sized : {c.text, c.text + std::string(1, '\0') + "<x>&\x01"}) {
            const Outcome given = fromSizedBuffer(sized);
            EXPECT_EQ(given.rc, buffer.rc);
            EXPECT_EQ(given.process, buffer.process);
            EXPECT_EQ(given.version, buffer.version);
            EXPECT_EQ(given.record, buffer.record);
            EXPECT_EQ(given.printed, buffer.printed);
        }
    }
    // The assembled request reads back to the record it was made from.
    Message m;
    ASSERT_EQ(m.ParseMessage(retrieve.c_str(), "XML_BUFFER"), 0);
    Cparameter_t back;
    ASSERT_EQ(m.GetParameter(back), 0);
    EXPECT_EQ(back.query, r.query);
    EXPECT_EQ(back.table_namelist, r.table_namelist);
    EXPECT_EQ(back.integrate.limited_group_counter, 3u);
}

// Documents nested deeper than a call stack would take are read like any
// other, in one pass and when copied from the parser.
TEST(MessageTree, DeepDocuments) {
    struct Case {
        const char* name;
        const char* lead;
        int depth;
    };
    const Case cases[] = {{"one pass", "", 200000}, {"from the parser", "<!-- via the parser -->", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string deep;
        for (int i = 0; i < c.depth; ++i) deep += "<D>";
        for (int i = 0; i < c.depth; ++i) deep += "</D>";
        const std::string text = c.lead + Wrap("X", deep + "<Counter>5</Counter>");
        Message m;
        BeginCapture();
        const int rc = m.ParseMessage(text.c_str(), "XML_BUFFER");
        EXPECT_EQ(EndCapture(), "processParameterError : D\n");
        ASSERT_EQ(rc, 0);
        Cparameter_t p;
        ASSERT_EQ(m.GetParameter(p), 0);
        EXPECT_EQ(p.counter, 5u);
    }
}

// Text runs are crossed many bytes at a time: a byte the one pass must
// stop at (or hand to the parser) is found wherever it stands in a long
// value, at the first, inside and at the last byte of each stretch, alone
// or next to another, and the value read is the parser's.
TEST(MessageTree, SpecialBytesAnywhereInALongValue) {
    const std::string base(140, 'Q');
    struct Special {
        const char* name;
        std::string bytes;
    };
    const std::vector<Special> specials = {
        {"tab", "\t"},
        {"line feed", "\n"},
        {"tab and line feed", "\t\n"},
        {"carriage return", "\r"},
        {"entity", "&amp;"},
        {"two entities", "&lt;&gt;"},
        {"character reference", "&#65;"},
        {"lone ampersand", "&"},
        {"lone less-than", "<"},
        {"delete byte", "\x7F"},
        {"control byte", "\x01"},
        {"UTF-8 Hangul", "\xea\xb0\x80"},
        {"EUC-KR Hangul", "\xb0\xa1"},
        // Bytes from 0x80 whose low half is that of '&', '<' or ']'.
        {"high byte like an ampersand", "\xa6"},
        {"high byte like a less-than", "\xbc"},
        {"high byte like a bracket", "\xdd"},
        {"CDATA end", "]]>"},
        {"two brackets", "]]"},
        {"one bracket", "]"},
        {"bracket and greater-than", "]>"},
        {"three brackets and greater-than", "]]]>"},
        {"brackets apart", "]a]>"},
        {"blank", " "},
    };
    const size_t places[] = {0, 1, 14, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 79, 127, 128, 129, 139, 140};
    for (const Special& sp : specials) {
        for (const size_t at : places) {
            SCOPED_TRACE(std::string(sp.name) + " at " + std::to_string(at));
            std::string value = base;
            value.insert(at, sp.bytes);
            const std::string text = Wrap("X", "<Query>" + value + "</Query><Counter>7</Counter>");
            const Outcome buffer = fromBuffer(text);
            const Outcome file = fromFile(text);
            EXPECT_EQ(buffer.rc, file.rc);
            EXPECT_EQ(buffer.record, file.record);
            if (file.rc == 0) {
                EXPECT_EQ(buffer.printed, file.printed);
            }
        }
    }
}

namespace {

// The nodes of the last parse, depth first: type, name and value of each.
std::string Nodes(Message& m) {
    std::string out;
    std::vector<const MessageNode*> pending{m.Document()};
    while (!pending.empty()) {
        const MessageNode* n = pending.back();
        pending.pop_back();
        if (n == nullptr) continue;
        out += std::to_string(n->type) + "<" + std::string(n->name) + ">" + std::string(n->value) + "\n";
        pending.push_back(n->getNextSibling());
        pending.push_back(n->getFirstChild());
    }
    return out;
}

}  // namespace

// A Message keeps its node room from one parse to the next: texts of many
// and of few nodes, read in one pass or by the parser, refused or not, in
// turn, give the nodes a fresh Message gives for each.
TEST(MessageTree, OneMessageReadsTextAfterText) {
    Cparameter_t many;
    for (uint32_t i = 0; i < 150; ++i) {
        Cdocument_t d;
        d.document_id = i;
        d.primary_key = "K" + std::to_string(i);
        many.documents.push_back(d);
    }
    Cparameter_t few;
    few.query = "title:apple";
    const std::string large = AssembleText("GET_DOCUMENTS_FROM_RESULT_RESPONSE", many);
    const std::string small = AssembleText("RETRIEVE", few);
    const std::string texts[] = {large, small, "<!-- parser -->" + small, "<Message><Header>", large,
                                 "<!-- parser -->" + large, small};
    Message reused;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        Message fresh;
        BeginCapture();
        const int want = fresh.ParseMessage(text.c_str(), "XML_BUFFER");
        const int got = reused.ParseMessage(text.c_str(), "XML_BUFFER");
        EndCapture();
        EXPECT_EQ(got, want);
        EXPECT_EQ(Nodes(reused), Nodes(fresh));
    }
}

// Element names are crossed many bytes at a time: every byte value at
// every place of a long name, in its start and end tags, is read as the
// parser reads it (the name ends there, or the text is the parser's).
TEST(MessageTree, EveryByteAtEveryPlaceOfAName) {
    const std::string base = "Start_position" + std::string(20, 'q');
    for (int c = 1; c < 256; ++c) {
        for (const size_t at : {size_t{1}, size_t{16}, size_t{17}, size_t{33}}) {
            std::string name = base;
            name[at] = static_cast<char>(c);
            const std::string text = Wrap("X", "<" + name + ">1</" + name + "><Counter>7</Counter>");
            const Outcome buffer = fromBuffer(text);
            const Outcome file = fromFile(text);
            ASSERT_EQ(buffer.rc, file.rc) << c << " at " << at;
            EXPECT_EQ(buffer.record, file.record) << c << " at " << at;
            if (file.rc == 0) {
                EXPECT_EQ(buffer.printed, file.printed) << c << " at " << at;
            }
        }
    }
}
