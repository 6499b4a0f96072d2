// The read-ahead of the tagged-text load: the documents it hands out are
// those the reader gives, in file order, whatever the batches they travel
// in, and a load that stops early ends the reading.
#include <gtest/gtest.h>

#include "common/test_files.h"
#include "loader/document_feed.h"

namespace {

doc_struct_t structure() {
    doc_struct_t s;
    s.struct_name = "d";
    s.border_string = "@D";
    s.tag_list = {{"#ID=", "ID"}, {"#BODY=", "BODY"}, {"#U=", "SYS.UDATE"}};
    return s;
}

// One handed-out document as text, the results and every section.
std::string shown(const FedDocument& d) {
    std::string out = std::to_string(d.read_rc) + "/" + std::to_string(d.split_rc) + "/" + d.err_log + "/" + d.document;
    for (const section_t& s : d.sections) out += "[" + s.secName + "|" + std::to_string(s.secLen) + "|" + s.secVal + "]";
    return out;
}

bool ends_file(int rc) { return rc == TextParser::NO_MORE_DOCUMENT || rc == TextParser::BORDER_STRING_NOT_FOUND; }

// What the reader gives when read and split one document at a time.
std::vector<std::string> read_directly(const std::string& path, const std::string& encoding) {
    const doc_struct_t s = structure();
    TextParser p;
    std::vector<std::string> out;
    if (p.InitParser(path, encoding) != 0) return out;
    for (;;) {
        FedDocument d;
        d.read_rc = p.GetNextDocument(d.document, s.border_string, encoding, "UTF-8");
        if (d.read_rc == 0) d.split_rc = p.SplitIntoSections(d.document, s, d.sections, d.err_log);
        out.push_back(shown(d));
        if (ends_file(d.read_rc)) return out;
    }
}

std::vector<std::string> read_through_feed(const std::string& path, const std::string& encoding) {
    const doc_struct_t s = structure();
    TextParser p;
    std::vector<std::string> out;
    if (p.InitParser(path, encoding) != 0) return out;
    DocumentFeed feed(p, s, encoding);
    for (;;) {
        const FedDocument& d = feed.Next();
        out.push_back(shown(d));
        if (ends_file(d.read_rc)) return out;
    }
}

}  // namespace

TEST(DocumentFeed, HandsOutTheReadersDocumentsInFileOrder) {
    TempDir dir;
    // Many batches' worth of documents of changing shape (a handed-out
    // place is used again for a later document), among them documents
    // larger than a batch, a duplicated tag, a text without tags and an
    // empty date.
    std::string many = "before the first border\n";
    for (int i = 1; i <= 2000; ++i) {
        many += "@D " + std::to_string(i) + "\n";
        if (i % 97 == 0)
            many += "#ID=" + std::to_string(i) + "\n#ID=again\n";
        else if (i % 89 == 0)
            many += "no tags at all\n";
        else if (i % 83 == 0)
            many += "#BODY=" + std::string(1500000, 'b') + "\n#ID=" + std::to_string(i) + "\n";
        else
            many += "#ID=" + std::to_string(i) + "\r\n" + (i % 2 ? "#U=\n" : "") + "#BODY= body " +
                    std::string(static_cast<size_t>(i % 300), 'x') + " \n";
    }
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"many", many},
        {"one", "@D\n#ID=1\n"},
        {"empty", ""},
        {"no border", "#ID=1\n#BODY=x\n"},
        {"ends after a border", "@D\n#ID=1\n@D\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("in.txt");
        WriteFileBytes(path, c.bytes);
        // Read a document at a time, and read whole and converted.
        for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
            const std::vector<std::string> expected = read_directly(path, encoding);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(read_through_feed(path, encoding), expected) << c.name << " " << encoding;
        }
    }
}

TEST(DocumentFeed, ALoadThatStopsEarlyEndsTheReading) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "@D\n#ID=" + std::to_string(i) + "\n#BODY=" + std::string(200, 'z') + "\n";
    const std::string path = dir.file("in.txt");
    WriteFileBytes(path, bytes);
    const doc_struct_t s = structure();
    for (int taken : {0, 1, 300}) {
        TextParser p;
        ASSERT_EQ(p.InitParser(path, "UTF-8"), 0);
        {
            DocumentFeed feed(p, s, "UTF-8");
            for (int i = 0; i < taken; ++i) {
                const FedDocument& d = feed.Next();
                ASSERT_EQ(d.read_rc, 0);
                ASSERT_EQ(d.sections.at(0).secVal, std::to_string(i));
            }
        }
        // The parser is the caller's again once the feed is gone.
        EXPECT_EQ(p.CloseParser(), 0);
    }
}
