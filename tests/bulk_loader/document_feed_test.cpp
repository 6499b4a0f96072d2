// The read-ahead of the tagged-text and CSV loads: the documents it hands
// out are those the reader gives, with what it prints, in file order,
// whatever the batches they travel in, and a load that stops early ends
// the reading.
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

namespace {

csv_struct_t three_columns() {
    csv_struct_t c;
    c.column_list.resize(3);
    c.column_list[0].set("ID", false);
    c.column_list[1].set("SKIPPED", true);
    c.column_list[2].set("BODY", false);
    return c;
}

// One handed-out record as text: the result, what the reader printed, the
// fields and the sections.
std::string shown(const FedRecord& r) {
    std::string out = std::to_string(r.read_rc) + "/" + r.console;
    for (const std::string& f : r.fields) out += "<" + f + ">";
    for (const section_t& s : r.sections)
        out += "[" + s.secName + "|" + std::to_string(s.secLen) + "|" + s.secVal + "]";
    return out;
}

// What the CSV reader gives and prints when read one record at a time.
std::vector<std::string> read_records_directly(const std::string& path, const std::string& encoding) {
    const csv_struct_t c = three_columns();
    CSVParser p;
    std::vector<std::string> out;
    if (p.InitCSVParser(path, encoding) != 0) return out;
    unsigned line = 1;
    for (;;) {
        FedRecord r;
        testing::internal::CaptureStdout();
        r.read_rc = p.GetNextDocument(r.fields, line, c, encoding, "UTF-8");
        r.console = testing::internal::GetCapturedStdout();
        if (r.read_rc == 0) p.MakeSections(r.fields, c, r.sections);
        out.push_back(shown(r));
        if (r.EndsFeed()) return out;
    }
}

std::vector<std::string> read_records_through_feed(const std::string& path, const std::string& encoding) {
    const csv_struct_t c = three_columns();
    CSVParser p;
    std::vector<std::string> out;
    if (p.InitCSVParser(path, encoding) != 0) return out;
    testing::internal::CaptureStdout();
    {
        RecordFeed feed(p, c, encoding);
        for (;;) {
            const FedRecord& r = feed.Next();
            out.push_back(shown(r));
            if (r.EndsFeed()) break;
        }
    }
    // The reader prints nothing itself while it reads ahead.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return out;
}

}  // namespace

TEST(RecordFeed, HandsOutTheReadersRecordsAndRefusalsInFileOrder) {
    TempDir dir;
    // Many batches' worth of records of changing shape, among them records
    // larger than a batch, records of too many fields (the reader's refusal
    // names their line), quoted fields over lines, CRLF line ends and empty
    // lines.
    std::string many;
    for (int i = 1; i <= 3000; ++i) {
        const std::string n = std::to_string(i);
        if (i % 97 == 0)
            many += n + ",a,b,c," + n + "\n";
        else if (i % 89 == 0)
            many += "\n";
        else if (i % 83 == 0)
            many += n + ",," + std::string(300000, 'b') + "\n";
        else if (i % 7 == 0)
            many += n + ",\"s\",\"over\nlines, \"\"quoted\"\"\"\r\n";
        else
            many += n + ", skip ," + std::string(static_cast<size_t>(i % 200), 'x') + "\r\n";
    }
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"many", many},
        {"one", "1,2,3"},
        {"empty", ""},
        {"too many at the end", "1,2,3,4"},
        {"ends with a comma", "1,2,3\n4,"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("in.csv");
        WriteFileBytes(path, c.bytes);
        for (const char* encoding : {"UTF-8", "EUC-KR"}) {
            const std::vector<std::string> expected = read_records_directly(path, encoding);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(read_records_through_feed(path, encoding), expected) << c.name << " " << encoding;
        }
    }
}
