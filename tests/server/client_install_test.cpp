// The installed client tree: `cmake --install` into a fresh prefix gives
// the headers, libraries, CMake package and pkg-config file a client
// program needs; the client examples of docs/client.md build with nothing
// but that tree (once through find_package(Quarvel), once with pkg-config
// flags) and run against a server holding the demo's books: the search
// finds and pages what the data holds, and a written document is found by
// the next search. docs/client.md quotes the example files verbatim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_programs.h"
#include "support/requests.h"

using namespace server_test;

namespace {

const std::string kExamples = QUARVEL_SOURCE_DIR "/docs/examples/client";
const std::string kPage = QUARVEL_SOURCE_DIR "/docs/client.md";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunIn(const std::string& cwd, const std::string& path, const std::vector<std::string>& args) {
    Outcome r;
    r.status = RunProgramAt(path, args, r.out, "", cwd, &r.err);
    return r;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The demo's books (data/demo/books.txt): one list of section values per
// "@BOOK" record.
std::vector<Pairs> DemoBooks() {
    std::vector<Pairs> books;
    for (const std::string& line : Lines(ReadFileBytes(QUARVEL_SOURCE_DIR "/data/demo/books.txt"))) {
        if (line == "@BOOK") {
            books.emplace_back();
        } else if (!books.empty() && line.size() > 1 && line[0] == '#') {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) books.back().emplace_back(line.substr(1, eq - 1), line.substr(eq + 1));
        }
    }
    return books;
}

// The table-schema and table commands of the demo's schema file.
std::string DemoTables() {
    const std::string schema = ReadFileBytes(QUARVEL_SOURCE_DIR "/data/demo/schema.xml.in");
    const std::size_t from = schema.find("<CreateTableSchema");
    const std::size_t to = schema.find("</DatabaseSchema>");
    return from == std::string::npos || to == std::string::npos ? "" : schema.substr(from, to - from);
}

std::string Value(const Pairs& book, const std::string& name) {
    for (const auto& [n, v] : book)
        if (n == name) return v;
    return "";
}

// The blocks of docs/client.md that quote a file: a fenced block right
// after a line naming the file as `docs/examples/client/NAME`.
std::vector<std::pair<std::string, std::string>> QuotedFiles(const std::string& page) {
    std::vector<std::pair<std::string, std::string>> quoted;
    const std::vector<std::string> lines = Lines(page);
    const std::string mark = "`docs/examples/client/";
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::size_t at = lines[k].find(mark);
        std::size_t fence = k + 1;
        if (fence < lines.size() && lines[fence].empty()) ++fence;
        if (at == std::string::npos || fence >= lines.size() || lines[fence].rfind("```", 0) != 0) continue;
        const std::size_t end = lines[k].find('`', at + 1);
        const std::string name = lines[k].substr(at + mark.size(), end - at - mark.size());
        std::string body;
        std::size_t j = fence + 1;
        for (; j < lines.size() && lines[j] != "```"; ++j) body += lines[j] + "\n";
        quoted.emplace_back(name, body);
        k = j;
    }
    return quoted;
}

}  // namespace

TEST(ClientDocs, ThePageQuotesEveryExampleFileVerbatim) {
    const auto quoted = QuotedFiles(ReadFileBytes(kPage));
    std::set<std::string> names;
    for (const auto& [name, body] : quoted) {
        names.insert(name);
        EXPECT_EQ(body, ReadFileBytes(kExamples + "/" + name)) << "docs/client.md's block of " << name;
    }
    std::set<std::string> files;
    for (const std::string& path : ListFiles(kExamples)) files.insert(path.substr(path.rfind('/') + 1));
    EXPECT_EQ(names, files);
}

TEST(ClientInstall, ExamplesBuildAgainstTheInstalledTreeAndRunAgainstAServer) {
    TempDir work;
    const std::string prefix = work.file("prefix");
    Outcome r = RunIn("", QUARVEL_CMAKE_COMMAND, {"--install", QUARVEL_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The package and the pkg-config file name the three libraries.
    const std::string libdir = prefix + "/" QUARVEL_INSTALL_LIBDIR;
    for (const char* lib : {"libfoundation.a", "libmessage_protocol.a", "libserver_client.a",
                            "cmake/Quarvel/QuarvelConfig.cmake", "pkgconfig/quarvel.pc"})
        EXPECT_FALSE(ReadFileBytes(libdir + "/" + lib).empty()) << lib;
    setenv("PKG_CONFIG_PATH", (libdir + "/pkgconfig").c_str(), 1);
    const Outcome cflags = RunIn("", "/usr/bin/env", {"pkg-config", "--cflags", "quarvel"});
    const Outcome libs = RunIn("", "/usr/bin/env", {"pkg-config", "--libs", "quarvel"});
    ASSERT_EQ(cflags.status, 0) << cflags.err;
    ASSERT_EQ(libs.status, 0) << libs.err;
    const std::vector<std::string> libs_words = Words(libs.out);
    for (const char* flag : {"-lserver_client", "-lmessage_protocol", "-lfoundation", "-lxerces-c", "-lz"})
        EXPECT_NE(std::find(libs_words.begin(), libs_words.end(), flag), libs_words.end()) << flag << " in " << libs.out;
    // The include directory, found from the file's own place.
    std::string include_dir;
    for (const std::string& w : Words(cflags.out))
        if (w.rfind("-I", 0) == 0 && w.find("include/quarvel") != std::string::npos) include_dir = w.substr(2);
    char* real = realpath(include_dir.c_str(), nullptr);
    char* expected = realpath((prefix + "/include/quarvel").c_str(), nullptr);
    EXPECT_EQ(real ? std::string(real) : "", expected ? std::string(expected) : "-") << cflags.out;
    free(real);
    free(expected);

    // Every installed header compiles alone with the installed include
    // directory only: none of them reaches into the source tree.
    std::vector<std::string> headers;
    for (const char* sub : {"protocol", "share"})
        for (const std::string& path : ListFiles(prefix + "/include/quarvel/" + sub)) headers.push_back(path);
    EXPECT_GE(headers.size(), 10u);
    for (const std::string& header : headers) {
        const std::string unit = work.file("header.cpp");
        WriteFileBytes(unit, "#include \"" + header.substr(prefix.size() + 17) + "\"\n");
        std::vector<std::string> args{"-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"};
        for (const std::string& w : Words(cflags.out)) args.push_back(w);
        args.push_back(unit);
        r = RunIn("", QUARVEL_CXX_COMPILER, args);
        EXPECT_EQ(r.status, 0) << header << ":\n" << r.err;
    }

    // The examples as a CMake project on the installed package...
    const std::string build = work.file("build");
    r = RunIn("", QUARVEL_CMAKE_COMMAND,
              {"-S", kExamples, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
               "-DCMAKE_CXX_COMPILER=" QUARVEL_CXX_COMPILER, "-DCMAKE_BUILD_TYPE=Release"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(ReadFileBytes(build + "/CMakeCache.txt").find("Quarvel_DIR:PATH=" + libdir + "/cmake/Quarvel"),
              std::string::npos);
    r = RunIn("", QUARVEL_CMAKE_COMMAND, {"--build", build, "-j", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string search = build + "/search_and_page";
    const std::string append = build + "/append_document";

    // ...and one compile with the pkg-config flags.
    const std::string search_pc = work.file("search_and_page_pc");
    std::vector<std::string> args{"-std=c++20", "-o", search_pc, kExamples + "/search_and_page.cpp"};
    for (const std::string& w : Words(cflags.out + " " + libs.out)) args.push_back(w);
    r = RunIn("", QUARVEL_CXX_COMPILER, args);
    ASSERT_EQ(r.status, 0) << r.err;

    // A server with the demo's table and books, appended online.
    Volume v(2, "<RETRIEVE SEARCH_PRIORITY=\"-10\"/><ACCESSLIST IP=\"127.0.0.1\" ADMIN=\"YES\"/>");
    ASSERT_EQ(CreateTables(v, DemoTables()), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    const std::vector<Pairs> books = DemoBooks();
    ASSERT_EQ(books.size(), 300u);
    std::set<std::string> railway_keys;
    for (const Pairs& book : books) {
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(1, 0, book)});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
        for (const std::string& w : Words(Lower(Value(book, "BKTITLE"))))
            if (w == "railway") railway_keys.insert(Value(book, "ID"));
    }
    ASSERT_GT(railway_keys.size(), 3u);  // more than one page of three

    // The search finds every book whose title holds the word and pages
    // them three at a time; the pkg-config build answers the same.
    const std::string port = std::to_string(v.port);
    const Outcome found = RunIn("", search, {"127.0.0.1", port, "BOOKS", "BKTITLE:railway", "BKTITLE", "3"});
    ASSERT_EQ(found.status, 0) << found.out << found.err;
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.out.find("free out_data"), std::string::npos) << found.out;
    const std::vector<std::string> lines = Lines(found.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(": " + std::to_string(railway_keys.size()) + " documents"), std::string::npos) << lines[0];
    std::set<std::string> listed;
    std::size_t pages = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].rfind("page at " + std::to_string(pages * 3) + ": ", 0) == 0) {
            ++pages;
            continue;
        }
        const std::vector<std::string> w = Words(lines[k]);
        ASSERT_GE(w.size(), 2u) << lines[k];
        listed.insert(w[1]);
        EXPECT_NE(Lower(lines[k]).find("| bktitle: "), std::string::npos) << lines[k];
        EXPECT_NE(Lower(lines[k]).find("railway"), std::string::npos) << lines[k];
    }
    EXPECT_EQ(listed, railway_keys) << found.out;
    EXPECT_EQ(pages, (railway_keys.size() + 2) / 3);
    const Outcome found_pc = RunIn("", search_pc, {"127.0.0.1", port, "BOOKS", "BKTITLE:railway", "BKTITLE", "3"});
    EXPECT_EQ(found_pc.status, 0) << found_pc.err;
    EXPECT_EQ(found_pc.out, found.out);

    // The write program's document is found by its primary key at once,
    // and by the next search.
    const Outcome wrote = RunIn("", append,
                            {"127.0.0.1", port, "BOOKS", "ID=9001", "BKTITLE=The Quiet Observatory",
                             "AUTHOR=Mina Park", "PARAINFO=Notes written at the observatory."});
    ASSERT_EQ(wrote.status, 0) << wrote.out << wrote.err;
    EXPECT_EQ(wrote.out, "appended document 301 to BOOKS (table id 1)\n"
                         "found by primary key: document 301 (table id 1)\n");
    const Outcome again = RunIn("", search, {"127.0.0.1", port, "BOOKS", "BKTITLE:observatory", "AUTHOR"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "result set 2: 1 documents\n"
                         "page at 0: 1 documents\n"
                         "  [1:301] 9001 | AUTHOR: Mina Park\n");
    // A second document with the same primary key is refused.
    const Outcome twice = RunIn("", append, {"127.0.0.1", port, "BOOKS", "ID=9001", "BKTITLE=Another"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "APPEND_DOCUMENT failed: Duplicated primary key error - \"primary key[9001]\" (-5403)\n");

    // The read rule the page states: a value written through the bytes
    // constructor is stored as its Base64 text and read back into its bytes
    // with trans_binvalue; a plain-text value comes back as written.
    const std::string binary("\x00\xff\x01text", 7);
    Cdocument_t doc = Document(1, 0, {{"ID", "9002"}, {"BKTITLE", "Binary cover"}});
    doc.sections.emplace_back("HBKTITLE", binary.data(), static_cast<uint32_t>(binary.size()));
    const Answer stored = Documents(v, "APPEND_DOCUMENT", {doc});
    ASSERT_EQ(stored.process, "APPEND_DOCUMENT_RESPONSE") << stored.record.errmsg;
    Cparameter_t by_id;
    by_id.documents = stored.record.documents;
    by_id.section_namelist = {"BKTITLE", "HBKTITLE"};
    const Answer read = Send(v, "GET_DOCUMENTS_WITH_IDS", by_id);
    ASSERT_EQ(read.record.documents.size(), 1u) << read.record.errmsg;
    const std::vector<Csection_t>& sections = read.record.documents[0].sections;
    ASSERT_EQ(sections.size(), 2u);
    for (const Csection_t& section : sections) {
        if (section.section_name == "BKTITLE") {
            EXPECT_EQ(section.section_value, "Binary cover");
            continue;
        }
        EXPECT_EQ(section.section_value, "AP8BdGV4dA==");
        char* bytes = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(section.trans_binvalue(bytes, length), 0);
        EXPECT_EQ(std::string(bytes, length), binary);
        free(bytes);
    }

    // Failures: a table the server does not have; a bad command line.
    const Outcome missing = RunIn("", append, {"127.0.0.1", port, "NOSUCH", "ID=1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "no table NOSUCH in database db\n");
    EXPECT_EQ(RunIn("", search, {"127.0.0.1"}).status, 2);
    s.Stop(SIGUSR1);
}
