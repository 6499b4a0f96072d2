// The message envelope, the version rule and the atom encodings.
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Message.h"
#include "share/base64.h"
#include "support/message_util.h"

namespace {

// Drives Message through its text form in both directions: a record is assembled into an XML
// envelope and handed out as a C string, and a text is parsed, checked for version and structure,
// and copied or moved out as a record. The expectations pin exact bytes, return codes and printed
// diagnostics, so a change in wording or number format shows up here. Parse results run 0 for
// accepted, 1 for a refused structure, 2 for a refused version, and other codes for text the XML
// parser rejects. The Atoms fixture goes below the envelope and checks single values written and
// read back. LogAnalyzer is state shared by the tests, so a test that sets it puts it back to
// false before its expectations.
const std::string kCheckStatus =
    "<Message><Header><Version>3.1.30</Version></Header><Body><Process>CHECK_STATUS</Process>"
    "<Object></Object></Body></Message>";

std::string WithVersion(const std::string& version) {
    return "<Message><Header><Version>" + version +
           "</Version></Header><Body><Process>CHECK_STATUS</Process><Object></Object></Body></Message>";
}

TEST(MessageEnvelope, CheckStatusRequestIsTheExactText) {
    const std::string text = AssembleText("CHECK_STATUS", Cparameter_t{});
    EXPECT_EQ(text, kCheckStatus);
    // The tags take 104 characters, the version 6 and the process name 12, which makes 122; no
    // line break or terminator is counted.
    EXPECT_EQ(text.size(), 122u);
}

TEST(MessageEnvelope, DistributedFlagMarksTheOwnVersion) {
    const bool distributed = true;
    Message m(distributed);
    EXPECT_EQ(m.version, "3.1.30_DQUARVEL");
    EXPECT_EQ(Message().version, "3.1.30");
}

// Element names match without regard to case. An empty object still yields a complete record:
// GetParameter overwrites the whole target with defaults, which is why the query set beforehand
// must be gone.
TEST(MessageEnvelope, LowerCaseElementNamesParse) {
    Message m;
    const std::string text =
        "<message><header><version>3.1.30</version></header><body><process>CHECK_STATUS</process>"
        "<object></object></body></message>";
    EXPECT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
    EXPECT_EQ(m.body.process, "CHECK_STATUS");
    Cparameter_t record;
    record.query = "untouched";
    EXPECT_EQ(m.GetParameter(record), 0);
    EXPECT_EQ(record, Cparameter_t{});
}

TEST(MessageEnvelope, VersionRule) {
    struct Case {
        const char* version;
        int result;
        const char* line;
    };
    // The last component is free (3.1.7 and 3.1.99 pass) and another leading digit passes (4.1.30,
    // 7.1.30), but a different middle component, a two-digit lead such as 13 or a fourth component
    // is refused. A text without a dot gets the separate "Invalid" line, while a lone dot counts
    // as a version that does not match. The last case passes on its suffix although 9.9 would not
    // fit the pattern.
    const Case cases[] = {
        {"3.1.30", 0, ""},
        {"3.1.7", 0, ""},
        {"3.1.99", 0, ""},
        {"4.1.30", 0, ""},
        {"7.1.30", 0, ""},
        {"3.2.30", 2, "Received Version 3.2.30 is not compatible with 3.1.30\n"},
        {"13.1.30", 2, "Received Version 13.1.30 is not compatible with 3.1.30\n"},
        {"3.1.30.1", 2, "Received Version 3.1.30.1 is not compatible with 3.1.30\n"},
        {"3130", 2, "Invalid Received Version Number : 3130\n"},
        {".", 2, "Received Version . is not compatible with 3.1.30\n"},
        {"9.9_DQUARVEL", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Message m;
        BeginCapture();
        const int rc = m.ParseMessage(WithVersion(c.version).c_str(), "XML_BUFFER");
        const std::string printed = EndCapture();
        EXPECT_EQ(rc, c.result);
        // The version is recorded even when it is refused, so a caller can still report what the
        // peer sent.
        EXPECT_EQ(m.received_version, c.version);
        if (c.result == 0) {
            EXPECT_EQ(printed, "");
        } else {
            // A refusal prints two lines, the specific reason and then the general one, and the
            // record becomes unavailable: GetParameter answers 1.
            EXPECT_EQ(printed, std::string(c.line) + "Message Parsing Error\n");
            Cparameter_t record;
            EXPECT_EQ(m.GetParameter(record), 1);
        }
    }
}

// The flag switches the version rule off on the receiving side. Both texts give 2 in a plain
// Message, one for its middle component and one for having no dot. The same object takes both
// parses in turn.
TEST(MessageEnvelope, DistributedReceiverAcceptsAnyVersion) {
    const bool distributed = true;
    Message m(distributed);
    EXPECT_EQ(m.ParseMessage(WithVersion("3.2.30").c_str(), "XML_BUFFER"), 0);
    EXPECT_EQ(m.ParseMessage(WithVersion("3130").c_str(), "XML_BUFFER"), 0);
}

TEST(MessageEnvelope, RefusedEnvelopes) {
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    };
    // A wrong root prints its own line alone; failures further inside add "Message Parsing Error".
    // Names are reported in upper case, but just the ASCII letters change: the three Hangul bytes
    // come out as they went in, and a name of 70 letters is not cut. In the literals the x after
    // \x80 ends the escape because it is no hex digit; a letter from a to f there would be
    // swallowed into it.
    const Case cases[] = {
        {"root not Message", "<Note></Note>", "bad element name -> NOTE\n"},
        {"unknown element in Message", "<Message><Footer/></Message>",
         "bad element name -> FOOTER\nMessage Parsing Error\n"},
        {"unknown element in Header", "<Message><Header><Date>x</Date></Header></Message>",
         "bad element name -> DATE\nMessage Parsing Error\n"},
        {"empty Version", "<Message><Header><Version></Version></Header></Message>",
         "bad element name -> VERSION\nMessage Parsing Error\n"},
        {"Process without text", "<Message><Body><Process></Process></Body></Message>",
         "Null Value Detect\nMessage Parsing Error\n"},
        {"Process holding an element", "<Message><Body><Process><X/></Process></Body></Message>",
         "Invalid Process Node Child \nMessage Parsing Error\n"},
        {"Object before Process", "<Message><Body><Object></Object><Process>CHECK_STATUS</Process></Body></Message>",
         "Process is not exist  \nMessage Parsing Error\n"},
        {"unknown element in Body", "<Message><Body><Extra/></Body></Message>",
         "bad element name -> EXTRA\nMessage Parsing Error\n"},
        {"unknown element of mixed case in Header", "<Message><Header><vErSiOnS>x</vErSiOnS></Header></Message>",
         "bad element name -> VERSIONS\nMessage Parsing Error\n"},
        {"unknown element with a Hangul name in Body", "<Message><Body><b\xea\xb0\x80x/></Body></Message>",
         "bad element name -> B\xea\xb0\x80X\nMessage Parsing Error\n"},
        {"unknown element of 70 letters in Body",
         "<Message><Body><" + std::string(70, 'q') + "/></Body></Message>",
         "bad element name -> " + std::string(70, 'Q') + "\nMessage Parsing Error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        BeginCapture();
        // The parse must finish before EndCapture collects the text, hence the stored result
        // instead of a call inside the expectation.
        const int rc = m.ParseMessage(c.text.c_str(), "XML_BUFFER");
        EXPECT_EQ(EndCapture(), c.line);
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(m.parsed);
    }
}

// The exact code belongs to the parser and is left open; what matters is that it cannot be
// mistaken for success (0), a structure error (1) or a version error (2). The printed text is
// searched, not compared whole, since the parser may add its own details.
TEST(MessageEnvelope, NotWellFormedGivesTheParserCode) {
    Message m;
    BeginCapture();
    const int rc = m.ParseMessage("<Message><Body>", "XML_BUFFER");
    const std::string printed = EndCapture();
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, 1);
    EXPECT_NE(rc, 2);
    EXPECT_NE(printed.find("DOM Parser Error!!\n"), std::string::npos);
    Cparameter_t record;
    EXPECT_EQ(m.GetParameter(record), 1);
}

// A message with internal entities would expand a short text by
// gigabytes: a document type in a message is refused before the parse.
TEST(MessageEnvelope, DocumentTypeIsRefused) {
    // About 170 KB of text: a 20,000 character entity referenced 50,000 times, which would expand
    // to 1,000,000,000 characters if the parser resolved it.
    std::string bomb = "<!DOCTYPE Message [<!ENTITY e '" + std::string(20000, 'x') + "'>]><Message><Body>";
    for (int i = 0; i < 50000; ++i) bomb += "&e;";
    bomb += "</Body></Message>";
    // The second text declares no entity and wraps an otherwise valid message, so the refusal has
    // to come from the declaration itself and not from its size or content.
    for (const std::string& text : {bomb, "<!DOCTYPE Message>" + kCheckStatus}) {
        Message m;
        BeginCapture();
        const int rc = m.ParseMessage(text.c_str(), "XML_BUFFER");
        const std::string printed = EndCapture();
        EXPECT_EQ(rc, -2);
        EXPECT_EQ(m.m_errmsg, "Document type declarations are not accepted in this text");
        EXPECT_NE(printed.find("DOM Parser Error!!\n"), std::string::npos);
        EXPECT_FALSE(m.parsed);
    }
}

TEST(MessageEnvelope, HeaderIsOptionalAndMayFollowTheBody) {
    Message without;
    EXPECT_EQ(without.ParseMessage("<Message><Body><Process>GET_MAPINFO</Process></Body></Message>", "XML_BUFFER"), 0);
    EXPECT_EQ(without.body.process, "GET_MAPINFO");
    // Body is read before the version is seen here, so the refusal with 2 comes late and does not
    // roll back the process name already stored. A caller has to go by the return code, not by
    // whether the fields are filled.
    Message after;
    EXPECT_EQ(after.ParseMessage("<Message><Body><Process>X</Process></Body><Header><Version>3.2.1</Version>"
                                 "</Header></Message>",
                                 "XML_BUFFER"),
              2);
    EXPECT_EQ(after.body.process, "X");  // kept after the failure
}

// A result of 1 leaves the target untouched, in contrast to a successful call, which replaces it
// entirely.
TEST(MessageEnvelope, GetParameterBeforeAnyParseGivesOne) {
    Message m;
    Cparameter_t record;
    record.query = "mine";
    EXPECT_EQ(m.GetParameter(record), 1);
    EXPECT_EQ(record.query, "mine");
}

// A taken record is the one a copy gives; it is handed over once.
TEST(MessageEnvelope, TakeParameterHandsOverWhatGetParameterCopies) {
    Cparameter_t sent;
    sent.set_id = 7;
    Cdocument_t doc;
    doc.document_id = 3;
    doc.primary_key = "K-3";
    Csection_t body;
    body.section_name = "BODY";
    // A long value ending in non-ASCII text, together with the nested document, section and number
    // lists, makes the comparison below cover the whole depth of the record.
    body.section_value = std::string(5000, 'v') + " 경제";
    body.offset_list = {1, 9};
    body.length_list = {2, 2};
    doc.sections = {body};
    sent.documents = {doc};
    const std::string text = AssembleText("GET_DOCUMENTS_FROM_RESULT_RESPONSE", sent);
    Message m;
    ASSERT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
    Cparameter_t copied, taken;
    // The copy has to come first, because taking empties the message. The query placed in the
    // other target shows that taking replaces old content as copying does.
    ASSERT_EQ(m.GetParameter(copied), 0);
    taken.query = "replaced";
    ASSERT_EQ(m.TakeParameter(taken), 0);
    EXPECT_EQ(taken, copied);
    EXPECT_EQ(taken.documents.at(0).sections.at(0).section_value, body.section_value);
    Cparameter_t again;
    again.query = "mine";
    // After the hand-over both ways of getting the record answer 1 and leave the target alone, the
    // same as for a message that has parsed nothing.
    EXPECT_EQ(m.TakeParameter(again), 1);
    EXPECT_EQ(m.GetParameter(again), 1);
    EXPECT_EQ(again.query, "mine");
    EXPECT_EQ(Message().TakeParameter(again), 1);
    // A parse after the hand-over reads into a fresh record: nothing of the
    // record handed over (its numbers neither) is left in it.
    ASSERT_EQ(m.ParseMessage(AssembleText("CHECK_STATUS", Cparameter_t()).c_str(), "XML_BUFFER"), 0);
    Cparameter_t after;
    // A number set beforehand shows that the defaults are really written to the target; otherwise
    // 99 would remain.
    after.set_id = 99;
    ASSERT_EQ(m.GetParameter(after), 0);
    EXPECT_EQ(after, Cparameter_t());
}

// Children of Object are handled in order and the parse stops at the first one it cannot accept.
// Query is already stored by then, the blank between the elements is the failure, and Method
// behind it is not reached, so it stays 0 instead of 3.
TEST(MessageEnvelope, WhatWasReadBeforeAFailureStays) {
    Message m;
    BeginCapture();
    // "abc" in Base64, then a blank between elements of <Object>.
    const int rc = m.ParseMessage(Wrap("RETRIEVE", "<Query>YWJj</Query> <Method>3</Method>").c_str(), "XML_BUFFER");
    EXPECT_EQ(EndCapture(), "processParameterError\nMessage Parsing Error\n");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(m.parameter.query, "abc");
    EXPECT_EQ(m.parameter.method, 0);
}

TEST(MessageEnvelope, GetOutdataHandsOverAndEmptiesTheText) {
    Message m;
    m.body.process = "CHECK_STATUS";
    m.AssembleMessage(Cparameter_t{});
    char* first = nullptr;
    ASSERT_EQ(m.GetOutdata(first), 0);
    EXPECT_EQ(std::string(first), kCheckStatus);
    // The text belongs to the caller after the hand-over and is released with free, not delete.
    std::free(first);
    EXPECT_TRUE(m.out.empty());
}

// The length handed over with the text is strlen's: a NUL that a name, the
// version or a value written plain (while the log analyser prints) brings
// ends the text there, as a reader of the text alone sees it.
TEST(MessageEnvelope, GetOutdataGivesTheLengthUpToTheFirstNul) {
    struct Case {
        std::string version, process, errmsg;
        bool plain;
    };
    // Built by count and character, because a string made from the literal "\0" would end at once
    // and be empty.
    const std::string nul(1, '\0');
    // The length follows from where the NUL falls. With "CHECK" before it, 66 characters of
    // envelope precede the process name, so the length is 71; a NUL inside the version after "3.1"
    // gives 29. The two ERROR cases with the same errmsg differ in the plain flag alone: encoded,
    // the NUL disappears into Base64, and written plain it cuts the text.
    const Case cases[] = {
        {"3.1.30", "CHECK_STATUS", "", false},
        {"3.1.30", "CHECK" + nul + "_STATUS", "", false},
        {"3.1" + nul + ".30", "A" + nul + "B", "", false},
        {"3.1.30", nul, "", false},
        {"3.1.30", "ERROR", "", false},
        {"3.1.30", "ERROR", "ab" + nul + "cd", false},
        {"3.1.30", "ERROR", "ab" + nul + "cd", true},
    };
    for (const Case& c : cases) {
        Message m;
        m.version = c.version;
        m.body.process = c.process;
        Cparameter_t record;
        record.errcode = -1102;
        record.errmsg = c.errmsg;
        LogAnalyzer = c.plain;
        m.AssembleMessage(record);
        // Reset straight after assembling, since the flag is global and would otherwise change how
        // later messages write their strings.
        LogAnalyzer = false;
        // Copied before GetOutdata, which empties the buffer; this full text, NUL included, is
        // what the handed-over part is measured against.
        const std::string whole(m.out.view());
        // Encoded, a value brings no NUL.
        const bool nul_given = (c.version + c.process + (c.plain ? c.errmsg : "")).find('\0') != std::string::npos;
        EXPECT_EQ(whole.find('\0') != std::string::npos, nul_given) << c.process;
        char* text = nullptr;
        // An arbitrary start value, so that a length left unwritten cannot pass as a correct one.
        size_t length = 12345;
        ASSERT_EQ(m.GetOutdata(text, length), 0);
        EXPECT_EQ(length, std::strlen(text)) << c.process;
        EXPECT_EQ(std::string(text, length), whole.substr(0, whole.find('\0'))) << c.process;
        std::free(text);
    }
    // A message assembled after one with a NUL has its own length.
    Message m;
    // The first message ends at its NUL after 67 characters. If that position were remembered, the
    // second would come out shorter than its 122.
    m.body.process = "A" + nul;
    m.AssembleMessage(Cparameter_t{});
    char* text = nullptr;
    size_t length = 0;
    m.GetOutdata(text, length);
    std::free(text);
    m.body.process = "CHECK_STATUS";
    m.AssembleMessage(Cparameter_t{});
    m.GetOutdata(text, length);
    EXPECT_EQ(std::string(text, length), kCheckStatus);
    std::free(text);
}

// The text grows in steps while atoms of every size are written after one
// another: all of it comes out in order, and a message assembled after a
// hand-over is the new one alone.
TEST(MessageEnvelope, AssembledTextKeepsEveryAtomAcrossGrowth) {
    Message m;
    char* text = nullptr;
    ASSERT_EQ(m.GetOutdata(text), 0);  // nothing written yet
    EXPECT_STREQ(text, "");
    std::free(text);
    std::string want;
    // Sizes 0 to 3 cover the Base64 padding cases, 255 to 257 step across a round boundary, and
    // 70000 encodes to 93336 characters in one write. The closing 5 checks that a small atom still
    // lands correctly after the large one.
    for (size_t n : {0u, 1u, 2u, 3u, 255u, 256u, 257u, 4096u, 70000u, 5u}) {
        const std::string value(n, static_cast<char>('a' + n % 26));
        m.printAtom("V", value);
        std::string encoded;
        ap_base64encode_string(encoded, value);
        want += "<V>" + encoded + "</V>";
        // The cast comes before the subtraction because n is unsigned; mixing it in directly would
        // turn the negative result into a huge positive number. For 70000 the atom holds -70001.
        m.printAtom("N", int64_t{-1} - static_cast<int64_t>(n));
        want += "<N>" + std::to_string(-1 - static_cast<int64_t>(n)) + "</N>";
    }
    ASSERT_EQ(m.GetOutdata(text), 0);
    EXPECT_EQ(std::string(text), want);
    std::free(text);
    m.body.process = "CHECK_STATUS";
    m.AssembleMessage(Cparameter_t{});
    ASSERT_EQ(m.GetOutdata(text), 0);
    EXPECT_EQ(std::string(text), kCheckStatus);
    std::free(text);
}

// Atom encodings: the exact written text and the value read back.
class Atoms : public testing::Test {
protected:
    std::string written(const std::function<void(Message&)>& print) {
        Message m;
        print(m);
        return m.out;
    }
    // Parses <Object><name>value</name></Object> and hands the atom element over.
    template <class T>
    int read(const std::string& element, T& target) {
        const std::string text = Wrap("X", element);
        // EXPECT and not ASSERT, since the fatal form returns without a value and does not compile
        // in a function returning int.
        EXPECT_EQ(parser.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
        MessageNode* node = parser.Document()->getFirstChild();  // Message
        // The walk goes by position: Header is skipped to reach Body, then Process to reach
        // Object. A blank between the elements would become a text node and shift it.
        node = node->getFirstChild()->getNextSibling();                       // Body
        node = node->getFirstChild()->getNextSibling()->getFirstChild();      // the atom
        return parser.processAtom(node, target);
    }
    Message parser;
};

// The argument types are spelled out because they choose the overload; a bare string literal
// converts to bool more readily than to std::string. Floats get eight decimals, doubles six
// significant digits, so 1234.5678 is written as 1234.57 and large values switch to an exponent.
TEST_F(Atoms, WrittenForms) {
    EXPECT_EQ(written([](Message& m) { m.printAtom("F", 1.5f); }), "<F>1.50000000</F>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("D", 1.5); }), "<D>1.5</D>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("D", 1234.5678); }), "<D>1234.57</D>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("D", 1234567.0); }), "<D>1.23457e+06</D>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("S", std::string("abc")); }), "<S>YWJj</S>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("S", std::string()); }), "<S></S>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("B", true); }), "<B>TRUE</B>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("B", false); }), "<B>FALSE</B>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("I", int16_t{-7}); }), "<I>-7</I>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("I", int32_t{-2147483647 - 1}); }), "<I>-2147483648</I>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("I", int64_t{-9000000000}); }), "<I>-9000000000</I>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("U", uint32_t{4294967295u}); }), "<U>4294967295</U>");
    EXPECT_EQ(written([](Message& m) { m.printAtom("U", uint64_t{18446744073709551615ull}); }),
              "<U>18446744073709551615</U>");
}

// With the flag on, a string is written as it stands, neither encoded nor escaped: the < appears
// raw between the tags.
TEST_F(Atoms, PlainTextWhileTheLogAnalyserPrints) {
    LogAnalyzer = true;
    const std::string text = written([](Message& m) { m.printAtom("S", std::string("a<b")); });
    LogAnalyzer = false;
    EXPECT_EQ(text, "<S>a<b</S>");
}

TEST_F(Atoms, TextReadsBack) {
    std::string s = "old";
    EXPECT_EQ(read("<S>YWJj</S>", s), 0);
    EXPECT_EQ(s, "abc");
    s = "old";
    EXPECT_EQ(read("<S></S>", s), 1);  // empty element: target unchanged
    EXPECT_EQ(s, "old");
}

// A result of 0 means that the element had text, not that the text was valid: "abc" gives 0 with
// the value 0, and "true" gives 0 with false because just the upper-case TRUE counts. An empty
// element is what gives 1 and keeps the old value.
TEST_F(Atoms, ValuesThatDoNotConvert) {
    bool b = true;
    EXPECT_EQ(read("<B>true</B>", b), 0);
    EXPECT_FALSE(b);
    b = false;
    EXPECT_EQ(read("<B>TRUE</B>", b), 0);
    EXPECT_TRUE(b);
    int32_t i = 5;
    EXPECT_EQ(read("<I>12abc</I>", i), 0);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(read("<I>abc</I>", i), 0);
    EXPECT_EQ(i, 0);
    i = 5;
    EXPECT_EQ(read("<I></I>", i), 1);
    EXPECT_EQ(i, 5);
    uint64_t u = 0;
    EXPECT_EQ(read("<U>18446744073709551615</U>", u), 0);
    EXPECT_EQ(u, 18446744073709551615ull);
    float f = 0;
    EXPECT_EQ(read("<F>1.50000000</F>", f), 0);
    EXPECT_EQ(f, 1.5f);
    double d = 0;
    EXPECT_EQ(read("<D>1.23457e+06</D>", d), 0);
    // The six digits written for 1234567 read back as 1234570, so a double does not survive the
    // round trip exactly.
    EXPECT_EQ(d, 1234570.0);
}

// A number is read from the element's own text, up to its end: whatever
// follows in the message never continues it, and the reader's rules hold
// (blanks skipped, the nearest limit beyond the range, 0 for no number).
TEST_F(Atoms, NumbersReadWhereTheyStand) {
    struct Int32Case {
        const char* element;
        int32_t want;
    };
    const Int32Case ints[] = {
        {"<I>12</I>", 12},
        {"<I> 7</I>", 7},
        {"<I>-0</I>", 0},
        {"<I>99999999999</I>", 2147483647},
        {"<I>-99999999999</I>", -2147483647 - 1},
        {"<I>00000000000000000012</I>", 12},  // too many digits for the short path
        {"<I>1&#50;</I>", 12},                 // the DOM parser's text
        {"<I>x1</I>", 0},
        {"<I>-</I>", 0},
    };
    for (const Int32Case& c : ints) {
        // Starts at 5, a value no case expects, so an untouched target cannot pass for a result of
        // 0.
        int32_t v = 5;
        EXPECT_EQ(read(c.element, v), 0) << c.element;
        EXPECT_EQ(v, c.want) << c.element;
    }
    // Each element read into a target of another value first.
    const auto readsAs = [this](const char* element, auto want) {
        // The type of want decides the type of the target and with it the overload under test. The
        // start value is chosen to differ from want: 1 when 0 is expected, otherwise 0.
        decltype(want) v = want != 0 ? 0 : 1;
        EXPECT_EQ(read(element, v), 0) << element;
        EXPECT_EQ(v, want) << element;
    };
    readsAs("<U>-5</U>", uint32_t{0});
    readsAs("<U>4294967296</U>", uint32_t{4294967295u});
    readsAs("<H>40000</H>", int16_t{32767});
    readsAs("<L>-9000000000</L>", int64_t{-9000000000});
    // Beyond the range a double stops at its largest finite value, not at infinity. An exponent
    // without digits, as in the next case, voids the whole number and gives 0, unlike the integer
    // "12abc", which keeps its leading digits.
    readsAs("<D>1e999</D>", std::numeric_limits<double>::max());
    readsAs("<D>1e</D>", 0.0);
    readsAs("<F>+2.5</F>", 2.5f);
    bool b = false;
    EXPECT_EQ(read("<B>TRUEX</B>", b), 0);
    EXPECT_FALSE(b);
    b = true;
    EXPECT_EQ(read("<B></B>", b), 1);
    EXPECT_TRUE(b);
}

}  // namespace
