// Parsers handed from one wrapper to the next on a thread: a reused parser
// must come out as a new one would and never disturb a live wrapper.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "share/QuarvelDomParser.h"
#include "common/test_files.h"

using xercesc::DOMNode;

namespace {

std::string rootName(QuarvelDomParser& p) {
    return p.GetDocument() ? p.GetNodeName(p.GetDocument()->getDocumentElement()) : std::string();
}

}  // namespace

TEST(DomParserReuse, LiveDocumentSurvivesOtherWrappersOnTheThread) {
    QuarvelDomParser keep;
    ASSERT_EQ(keep.CallXercesXMLParser("<kept><v>1</v></kept>", "XML_BUFFER"), 0);
    DOMNode* value = keep.GetDocument()->getDocumentElement()->getFirstChild();
    for (int i = 0; i < 10; ++i) {
        QuarvelDomParser other;
        const std::string text = "<other" + std::to_string(i) + "/>";
        ASSERT_EQ(other.ParseBuffer(text.data(), text.size()), 0);
        EXPECT_EQ(rootName(other), "OTHER" + std::to_string(i));
    }
    EXPECT_EQ(rootName(keep), "KEPT");
    EXPECT_EQ(keep.GetNodeValue(value->getFirstChild()), "1");
}

TEST(DomParserReuse, ReusedParserStartsClean) {
    {
        QuarvelDomParser failed;
        testing::internal::CaptureStderr();
        EXPECT_EQ(failed.CallXercesXMLParser("<a><b></a>", "XML_BUFFER"), -2);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(failed.errReporter->m_errText.empty());
        // A wrapper that changed its parser's settings hands back ours.
        failed.parser->setValidationScheme(xercesc::XercesDOMParser::Val_Always);
        failed.parser->setLoadExternalDTD(true);
    }
    QuarvelDomParser next;
    ASSERT_TRUE(next.IsReady());
    EXPECT_EQ(next.GetDocument(), nullptr);
    EXPECT_EQ(next.m_errmsg, "");
    EXPECT_FALSE(next.errReporter->getSawErrors());
    EXPECT_EQ(next.errReporter->m_errText, "");
    EXPECT_EQ(next.parser->getValidationScheme(), xercesc::XercesDOMParser::Val_Never);
    EXPECT_FALSE(next.parser->getLoadExternalDTD());
    // No DTD is read, so an undeclared document still parses.
    EXPECT_EQ(next.CallXercesXMLParser("<r/>", "XML_BUFFER"), 0);
}

TEST(DomParserReuse, OneWrapperParsesManyTextsAndAfterAnError) {
    QuarvelDomParser p;
    for (int i = 0; i < 50; ++i) {
        const std::string text = "<n" + std::to_string(i) + ">x</n" + std::to_string(i) + ">";
        ASSERT_EQ(p.ParseBuffer(text.data(), text.size()), 0);
        EXPECT_EQ(rootName(p), "N" + std::to_string(i));
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.ParseBuffer("<a>", 3), -2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.ParseBuffer("<b/>", 4), 0);
    EXPECT_EQ(rootName(p), "B");
}

TEST(DomParserReuse, WrappersOnSeveralThreadsAndOneOutlivingThem) {
    auto work = [](int id, bool* ok) {
        *ok = true;
        for (int i = 0; i < 20; ++i) {
            QuarvelDomParser p;
            const std::string text = "<t" + std::to_string(id) + "/>";
            *ok = *ok && p.ParseBuffer(text.data(), text.size()) == 0 && rootName(p) == "T" + std::to_string(id);
        }
    };
    bool ok[4] = {false, false, false, false};
    std::thread threads[4] = {std::thread(work, 0, &ok[0]), std::thread(work, 1, &ok[1]), std::thread(work, 2, &ok[2]),
                              std::thread(work, 3, &ok[3])};
    for (std::thread& t : threads) t.join();
    for (bool b : ok) EXPECT_TRUE(b);

    // Made on a thread that has ended, destroyed here.
    QuarvelDomParser moved;
    std::thread([&moved] {
        QuarvelDomParser p;
        ASSERT_EQ(p.ParseBuffer("<m/>", 4), 0);
        moved = std::move(p);
    }).join();
    EXPECT_EQ(rootName(moved), "M");

    // Destroyed at exit, after this thread's kept parsers are gone.
    static QuarvelDomParser lastToGo;
    EXPECT_EQ(lastToGo.ParseBuffer("<last/>", 7), 0);
}

TEST(DomParserReuse, SafetyHoldsWhateverTheTextBefore) {
    // Element-only texts and texts with declarations take different
    // scanners of one parser; every switch keeps the safety settings.
    TempDir dir;
    const std::string secret = dir.file("secret.txt");
    WriteFileBytes(secret, "TOPSECRET");
    const std::string leak = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret + "\">]><r>&ext;</r>";
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><r>&a9;</r>";
    const std::string internal = "<!DOCTYPE r [<!ENTITY e 'v'><!ATTLIST r a CDATA 'd'>]><r>&e;</r>";

    QuarvelDomParser p;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(p.ParseBuffer("<a>x</a>", 8), 0);
        testing::internal::CaptureStderr();
        const int rc = p.ParseBuffer(leak.data(), leak.size());
        testing::internal::GetCapturedStderr();
        if (rc == 0) {
            const DOMNode* root = p.GetDocument()->getDocumentElement();
            EXPECT_EQ(quarvel_xml_to_utf8(root->getTextContent()).find("TOPSECRET"), std::string::npos);
        }
        ASSERT_EQ(p.ParseBuffer("<b/>", 4), 0);
        testing::internal::CaptureStderr();
        EXPECT_NE(p.ParseBuffer(bomb.data(), bomb.size()), 0);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(p.ParseBuffer("<c/>", 4), 0);
        // Declarations still count: the entity is expanded, the default attribute given.
        ASSERT_EQ(p.ParseBuffer(internal.data(), internal.size()), 0);
        const DOMNode* root = p.GetDocument()->getDocumentElement();
        EXPECT_EQ(quarvel_xml_to_utf8(root->getTextContent()), "v");
        DUAttribute bag;
        ASSERT_EQ(p.GetAttributes(root, bag), 0);
        EXPECT_EQ(bag.getValue("A"), "d");
        // A document type node is there for the readers to see.
        EXPECT_EQ(p.GetNodeType(p.GetDocument()->getFirstChild()), 10);
    }
}
