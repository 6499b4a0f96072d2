/*
 * Parses XML from memory and from files through QuarvelDomParser and checks the return code, the
 * resulting DOM tree, the attribute bag and the error text. A parse call comes first, then nodes
 * are fetched from the wrapper's document, and GetAttributes fills a DUAttribute that is asked by
 * upper-case name. The codes pinned here are 0 for success, 1 for an unknown source type, -1 for a
 * missing file or a moved-from wrapper, and -2 for malformed or refused text. Hostile inputs are
 * built in memory, and the same wrapper is often parsed with again to show that a failure leaves
 * it usable.
 */
#include <gtest/gtest.h>

#include <utility>

#include "share/QuarvelDomParser.h"
#include "common/test_files.h"

using xercesc::DOMNode;

namespace {

// Gives null when the wrapper holds no document, so a test asserts a successful parse before it
// follows the pointer.
DOMNode* rootOf(QuarvelDomParser& p) { return p.GetDocument() ? p.GetDocument()->getDocumentElement() : nullptr; }

}  // namespace

TEST(DomParser, BufferNamesUpperCasedAndChildLookup) {
    QuarvelDomParser p;
    ASSERT_TRUE(p.IsReady());
    const char* xml =
        "<?xml version=\"1.0\"?><DatabaseSchema><createDatabase name=\"db1\">x</createDatabase>"
        "</DatabaseSchema>";
    ASSERT_EQ(p.CallXercesXMLParser(xml, "XML_BUFFER"), 0);
    DOMNode* root = rootOf(p);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(p.GetNodeName(root), "DATABASESCHEMA");
    // 1 and 9 are the DOM standard's numbers for an element node and a document node.
    EXPECT_EQ(p.GetNodeType(root), 1);
    EXPECT_EQ(p.GetNodeType(p.GetDocument()), 9);

    DOMNode* child = nullptr;
    // Lookup compares against the upper-cased name without folding the argument, so the spelling
    // used in the XML itself misses. A miss returns 1 and leaves child null.
    EXPECT_EQ(p.GetNodewithName(root, "createDatabase", child), 1);
    EXPECT_EQ(child, nullptr);
    ASSERT_EQ(p.GetNodewithName(root, "CREATEDATABASE", child), 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(p.GetNodeName(child->getFirstChild()), "#TEXT");
    EXPECT_EQ(p.GetNodeValue(child->getFirstChild()), "x");
    EXPECT_EQ(p.GetNodeValue(nullptr), "");
    // An element has no value of its own; its text sits in the child text node read above.
    EXPECT_EQ(p.GetNodeValue(child), "");

    DUAttribute bag;
    ASSERT_EQ(p.GetAttributes(child, bag), 0);
    ASSERT_EQ(bag.attrs.size(), 1u);
    EXPECT_EQ(bag.attrs[0].name, "NAME");
    EXPECT_EQ(bag.getValue("NAME"), "db1");
    // A text node has no attributes: the call returns -1 and also empties the bag, which still
    // held NAME from the call before, so old values cannot be taken for new ones.
    EXPECT_EQ(p.GetAttributes(child->getFirstChild(), bag), -1);
    EXPECT_TRUE(bag.attrs.empty());
}

TEST(DomParser, FileWithKoreanTextInUtf8) {
    TempDir dir;
    const std::string path = dir.file("설정.xml");  // a Korean file name, whatever the locale
    WriteFileBytes(path,
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<conf><title lang=\"한국어\">검색 엔진</title></conf>");
    QuarvelDomParser p;
    ASSERT_EQ(p.CallXercesXMLParser(path), 0);
    DOMNode* title = nullptr;
    ASSERT_EQ(p.GetNodewithName(rootOf(p), "TITLE", title), 0);
    // The encoding name is taken as "UTF8" here and as "utf-8" for the attributes below; both must
    // give the same UTF-8 bytes.
    EXPECT_EQ(p.GetNodeValue(title->getFirstChild(), "UTF8"), "검색 엔진");
    DUAttribute bag;
    ASSERT_EQ(p.GetAttributes(title, bag, "utf-8"), 0);
    EXPECT_EQ(bag.getValue("LANG"), "한국어");

    // The one-argument call above and this explicit "XML_FILE" form must both read the path as a
    // file.
    QuarvelDomParser q;
    EXPECT_EQ(q.CallXercesXMLParser(path.c_str(), "XML_FILE"), 0);
    EXPECT_NE(rootOf(q), nullptr);
}

TEST(DomParser, LongValueArrivesWhole) {
    // 1500 bytes of three-byte characters: longer than any fixed cut.
    std::string value;
    for (int i = 0; i < 500; ++i) value += "가";
    // The attribute carries 1500 bytes and the element text twice that, 3000, so both ways of
    // reading a value are tested for cuts.
    const std::string xml = "<r a=\"" + value + "\">" + value + value + "</r>";
    QuarvelDomParser p;
    ASSERT_EQ(p.CallXercesXMLParser(xml.c_str(), "XML_BUFFER"), 0);
    DOMNode* root = rootOf(p);
    EXPECT_EQ(p.GetNodeValue(root->getFirstChild(), "UTF-8"), value + value);
    EXPECT_EQ(p.GetNodeValue(root->getFirstChild(), ""), value + value);
    DUAttribute bag;
    p.GetAttributes(root, bag, "UTF-8");
    EXPECT_EQ(bag.getValue("A"), value);
}

TEST(DomParser, ErrorsAndSourceTypes) {
    QuarvelDomParser p;
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.CallXercesXMLParser("<a><b></a>", "XML_BUFFER"), -2);
    testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // line number and the parser's wording free.
    EXPECT_EQ(p.m_errmsg.rfind("Fatal Error at line ", 0), 0u) << p.m_errmsg;

    QuarvelDomParser q;
    testing::internal::CaptureStderr();
    // The source type is matched with case. An unknown one returns 1 before anything is parsed, so
    // there is no document and m_errmsg stays empty; the complaint goes to stderr alone.
    EXPECT_EQ(q.CallXercesXMLParser("<a/>", "xml_buffer"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "srcType is not correct\n\n");
    EXPECT_EQ(q.GetDocument(), nullptr);
    EXPECT_EQ(q.m_errmsg, "");

    // A later good parse on the same wrapper succeeds again.
    EXPECT_EQ(p.CallXercesXMLParser("<a/>", "XML_BUFFER"), 0);

    TempDir dir;
    testing::internal::CaptureStderr();
    // A file that cannot be found gives -1, unlike the -2 for bad XML, and its message goes both
    // to stderr and into m_errmsg.
    EXPECT_EQ(q.CallXercesXMLParser(dir.file("missing.xml")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("An error occurred during parsing\n", 0), 0u);
    EXPECT_EQ(q.m_errmsg, "An error occurred during parsing");
}

TEST(DomParser, ExternalEntitiesAndDtdsAreNotRead) {
    TempDir dir;
    const std::string secret = dir.file("secret.txt");
    WriteFileBytes(secret, "TOPSECRET");
    WriteFileBytes(dir.file("ext.dtd"), "<!ENTITY leak \"TOPSECRET\">");

    const std::string entityDoc = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret + "\">]><r>&ext;</r>";
    QuarvelDomParser p;
    testing::internal::CaptureStderr();
    const int rc = p.CallXercesXMLParser(entityDoc.c_str(), "XML_BUFFER");
    testing::internal::GetCapturedStderr();
    // Either outcome is accepted, a refused document or one parsed without the entity; what
    // matters is that the file's content never shows up in the text.
    if (rc == 0) {
        DOMNode* root = rootOf(p);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(quarvel_xml_to_utf8(root->getTextContent()).find("TOPSECRET"), std::string::npos);
    }

    // The same check by another route: the entity is declared inside an external DTD file, so it
    // could only be known if that file were read.
    const std::string dtdDoc = "<!DOCTYPE r SYSTEM \"file://" + dir.file("ext.dtd") + "\"><r>&leak;</r>";
    QuarvelDomParser q;
    testing::internal::CaptureStderr();
    const int rc2 = q.CallXercesXMLParser(dtdDoc.c_str(), "XML_BUFFER");
    testing::internal::GetCapturedStderr();
    if (rc2 == 0) {
        EXPECT_EQ(quarvel_xml_to_utf8(rootOf(q)->getTextContent()).find("TOPSECRET"), std::string::npos);
    }
}

// Each level names the level below ten times: a0 is 10 characters, a1 is 100, and a9 would be 10
// to the power 10. The document itself stays small, so the parser has to stop during expansion.
TEST(DomParser, EntityExpansionIsBounded) {
    std::string doc = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i)
        doc += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    doc += "]><r>&a9;</r>";
    QuarvelDomParser p;
    testing::internal::CaptureStderr();
    EXPECT_NE(p.CallXercesXMLParser(doc.c_str(), "XML_BUFFER"), 0);
    testing::internal::GetCapturedStderr();
}

// A client's text with a document type is refused before it is parsed; an
// operator's text keeps working. Markup inside comments and CDATA sections
// is text, not a declaration.
TEST(DomParser, ClientTextWithADocumentTypeIsRefused) {
    const std::string internal = "<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>";
    QuarvelDomParser p;
    EXPECT_EQ(p.ParseClientBuffer(internal.data(), internal.size()), -2);
    EXPECT_EQ(p.m_errmsg, "Document type declarations are not accepted in this text");
    EXPECT_EQ(p.GetDocument(), nullptr);
    // The same bytes on the same wrapper now pass, which shows that the refusal belongs to
    // ParseClientBuffer and leaves nothing behind.
    ASSERT_EQ(p.ParseBuffer(internal.data(), internal.size()), 0) << p.m_errmsg;
    EXPECT_EQ(quarvel_xml_to_utf8(rootOf(p)->getTextContent()), "v");
    // The last two texts cover a '>' inside a quoted value, which must not end the tag early, and
    // a processing instruction whose content looks like a declaration.
    for (const std::string text : {"<r><![CDATA[<!DOCTYPE x>]]></r>", "<!-- <!DOCTYPE x> --><r/>",
                                   "<r a='>'>&lt;!DOCTYPE x&gt;</r>", "<?pi <!DOCTYPE x?><r/>"}) {
        EXPECT_EQ(p.ParseClientBuffer(text.data(), text.size()), 0) << text << ": " << p.m_errmsg;
    }
}

// The attribute limit holds for every text; quoted '=' and '>' are not
// counted, and the refusal comes before the parser's quadratic work.
TEST(DomParser, ElementWithTooManyAttributesIsRefused) {
    // element(2, "v") gives "<r a0='v' a1='v'/>"; the numbered names keep the attributes distinct,
    // since duplicates would be an XML error of their own.
    auto element = [](size_t n, const std::string& value) {
        std::string e = "<r";
        for (size_t i = 0; i < n; ++i) e += " a" + std::to_string(i) + "='" + value + "'";
        return e + "/>";
    };
    const size_t limit = QuarvelDomParser::kMaxAttributesPerElement;
    QuarvelDomParser p;
    // Exactly at the limit and still accepted. Counting the '=' inside each quoted value would
    // double the number, and taking the quoted '>' as the tag's end would break the scan.
    const std::string atLimit = element(limit, "x=y>z");
    EXPECT_EQ(p.ParseClientBuffer(atLimit.data(), atLimit.size()), 0) << p.m_errmsg;
    // One attribute too many, on a nested element, so the check has to look beyond the root.
    const std::string over = "<m>" + element(limit + 1, "v") + "</m>";
    EXPECT_EQ(p.ParseBuffer(over.data(), over.size()), -2);
    // The message spells out the number, so a change to kMaxAttributesPerElement has to be made
    // here too.
    EXPECT_EQ(p.m_errmsg, "An element has more than 1000 attributes");
    EXPECT_EQ(p.ParseClientBuffer(over.data(), over.size()), -2);
    const std::string many = element(100000, "v");
    EXPECT_EQ(p.ParseBuffer(many.data(), many.size()), -2);
    TempDir dir;
    WriteFileBytes(dir.file("many.xml"), many);
    EXPECT_EQ(p.CallXercesXMLParser(dir.file("many.xml")), -2);
}

// An operator's file may declare entities, but their expansions add at most
// 16 MB: a 20,000-byte entity used 50,000 times (a gigabyte) is refused
// after some 800 uses; a short entity may still be used 50,000 times.
TEST(DomParser, EntityExpansionsAreBoundedInBytes) {
    auto file = [](size_t valueBytes, int uses) {
        std::string doc = "<!DOCTYPE r [<!ENTITY e '" + std::string(valueBytes, 'x') + "'>]><r>";
        for (int i = 0; i < uses; ++i) doc += "&e;";
        return doc + "</r>";
    };
    QuarvelDomParser p;
    const std::string huge = file(20000, 50000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.ParseBuffer(huge.data(), huge.size()), -2);
    testing::internal::GetCapturedStderr();
    // 400 uses of 20,000 bytes add 8,000,000, about half of what is allowed.
    const std::string fits = file(20000, 400);
    ASSERT_EQ(p.ParseBuffer(fits.data(), fits.size()), 0) << p.m_errmsg;
    EXPECT_EQ(quarvel_xml_to_utf8(rootOf(p)->getTextContent()).size(), 20000u * 400);
    // 50,000 uses of 10 bytes add only 500,000, so a limit on the number of references instead of
    // their bytes would fail here.
    const std::string many = file(10, 50000);
    ASSERT_EQ(p.ParseBuffer(many.data(), many.size()), 0) << p.m_errmsg;
    EXPECT_EQ(quarvel_xml_to_utf8(rootOf(p)->getTextContent()).size(), 10u * 50000);
}

TEST(DomParser, MoveHandsOverTheParser) {
    QuarvelDomParser a;
    ASSERT_EQ(a.CallXercesXMLParser("<a x='1'/>", "XML_BUFFER"), 0);
    QuarvelDomParser b(std::move(a));
    // The moved-from wrapper has no parser left: it reports not ready, has no document and answers
    // a parse with -1 instead of crashing.
    EXPECT_FALSE(a.IsReady());
    EXPECT_EQ(a.GetDocument(), nullptr);
    EXPECT_EQ(a.CallXercesXMLParser("<a/>", "XML_BUFFER"), -1);
    ASSERT_TRUE(b.IsReady());
    EXPECT_EQ(b.GetNodeName(rootOf(b)), "A");

    QuarvelDomParser c;
    c = std::move(b);
    EXPECT_EQ(c.GetNodeName(rootOf(c)), "A");
    // Several wrappers live and die in any order.
    {
        // d and e are destroyed while c is alive; c must still parse afterwards, so ending one
        // wrapper may not shut down what the others share.
        QuarvelDomParser d, e;
        EXPECT_EQ(d.CallXercesXMLParser("<d/>", "XML_BUFFER"), 0);
    }
    EXPECT_EQ(c.CallXercesXMLParser("<z/>", "XML_BUFFER"), 0);
}

TEST(DomAttribute, GettersAndUnreads) {
    DUAttribute bag;
    bag.add("NAME", " db1\t\n");
    bag.add("FLAG", " yes\n");
    bag.add("NAME", "second");
    bag.add("MODE", "\t\n");

    EXPECT_EQ(bag.getValue("NAME"), " db1");  // blanks kept, first value wins
    EXPECT_EQ(bag.getIValue("MODE"), "");
    EXPECT_EQ(bag.getIValue("ABSENT"), "");
    EXPECT_FALSE(bag.exist("OTHER"));

    std::vector<std::string> unreads;
    // Reading marks an attribute: NAME went through getValue and MODE through getIValue, so FLAG
    // alone is left, shown with its blanks trimmed. The second NAME entry is not reported either.
    EXPECT_TRUE(bag.getUnreads(unreads));
    EXPECT_EQ(unreads, (std::vector<std::string>{"FLAG=\"yes\""}));
    // Listing does not count as reading, and the vector is replaced, not appended to, so a second
    // call gives the same single entry.
    EXPECT_TRUE(bag.getUnreads(unreads));
    EXPECT_EQ(unreads.size(), 1u);

    // getValueBoolean counts as a read too, after which nothing is left: getUnreads returns false
    // and clears the vector.
    EXPECT_TRUE(bag.getValueBoolean("FLAG"));
    EXPECT_FALSE(bag.getUnreads(unreads));
    EXPECT_TRUE(unreads.empty());

    // Only "yes" is true, in either case and with blanks or line ends around it; "TRUE" and "1"
    // are false, as is an absent attribute.
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {{"yes", true}, {"Yes", true}, {" YES \r\n", true}, {"NO", false}, {"TRUE", false}, {"1", false}};
    for (const Case& c : cases) {
        DUAttribute b;
        b.add("F", c.value);
        EXPECT_EQ(b.getValueBoolean("F"), c.expected) << c.value;
    }
    EXPECT_FALSE(bag.getValueBoolean("ABSENT"));

    DUAttribute lower;
    lower.add("A", "mixed Case");
    // getIValue upper-cases the value and keeps the blank inside it.
    EXPECT_EQ(lower.getIValue("A"), "MIXED CASE");
}
