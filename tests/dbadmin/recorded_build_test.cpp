// A tagged-text load and bulk index through the tool leave, store for store,
// the very records recorded in recorded/*.txt, and say the same on the
// console and in the error file: English by token, Korean by token and by
// analysis, and a file of refused documents. Every store of data/ is read
// with db5.3_dump -p from its HEADER=END line on, so a change in how the
// load or the index writes its records cannot change a stored byte
// unnoticed.
//
// QUARVEL_RECORD_WITH=<a quarvel_dbadmin> runs that program instead and
// writes what it leaves into recorded/ (the source tree's) in place of
// comparing: the expectations are recorded so with the program of the
// commit they stand for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/dictionary_keys.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "support/load_volume.h"
#include "support/run_dbadmin.h"

namespace {

constexpr int kDictionarySlot = 3;

const char* recordWith() { return std::getenv("QUARVEL_RECORD_WITH"); }

std::string tool() { return recordWith() != nullptr ? recordWith() : DBAdminPath(); }

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
    return s;
}

// Every record of every store of the file, subdatabase by subdatabase, as
// db5.3_dump -p prints it after its header.
// The budget line names the machine's memory: its figure is left out.
std::string machineless(std::string s) {
    static const std::string lead = "When used memory reaches '";
    for (std::size_t at = 0; (at = s.find(lead, at)) != std::string::npos;) {
        at += lead.size();
        const std::size_t end = s.find('\'', at);
        if (end == std::string::npos) break;
        s.replace(at, end - at, "<n>");
    }
    return s;
}

// A document's fixed record opens with its creation and change times
// (SYS.CDATE, SYS.UDATE: 8 bytes), the load's own: they are left out of
// each line of the fixed store's dump ("\\" one byte, "\\hh" one byte).
std::string timeless(const std::string& dump) {
    std::string out;
    for (std::size_t start = 0; start < dump.size();) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(start, end - start);
        std::size_t at = 1;
        for (int bytes = 0; bytes < 8 && at < line.size(); ++bytes)
            at += line[at] != '\\' ? 1 : at + 1 < line.size() && line[at + 1] == '\\' ? 2 : 3;
        out += line.size() > 1 && line[0] == ' ' ? " <dates>" + line.substr(std::min(at, line.size())) : line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string storeRecords(const std::string& path, const std::string& shown) {
    std::string names, text;
    if (RunProgram({"db5.3_dump", "-l", path}, names) != 0) return "== " + shown + ": cannot be listed\n";
    std::vector<std::string> subs;
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = names.find('\n', start);
        if (end == std::string::npos) end = names.size();
        if (end > start) subs.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    if (subs.empty()) subs.push_back("");
    for (const std::string& sub : subs) {
        std::vector<std::string> argv = {"db5.3_dump", "-p"};
        if (!sub.empty()) argv.insert(argv.end(), {"-s", sub});
        argv.push_back(path);
        std::string dump;
        text += "== " + shown + (sub.empty() ? "" : " " + sub) + "\n";
        if (RunProgram(argv, dump) != 0) {
            text += "cannot be dumped\n";
            continue;
        }
        const std::size_t header = dump.find("HEADER=END\n");
        const std::string records = header == std::string::npos ? dump : dump.substr(header + 11);
        text += sub == "STATIC_SECTION_TABLE" ? timeless(records) : records;
    }
    return text;
}

struct Corpus {
    const char* name;       // of the recorded file
    const char* body_type;  // index type of BODY
    std::string documents;  // the tagged-text input
};

// What one build leaves: the console of -l and -i, the error file and the
// records of every store.
std::string build(const Corpus& c) {
    TempDir dir;
    const std::string vol = dir.file("vol"), work = dir.file("work");
    ::mkdir(work.c_str(), 0755);
    ::mkdir((work + "/data").c_str(), 0755);
    WriteFileBytes(dir.file("create.xml"),
                   "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n  <CreateDatabase database-name=\"lib\" volume-dir=\"" +
                       vol +
                       "\"/>\n  <CreateTableSchema name=\"doc\">\n    <PrimaryKey sections=\"ID\"/>\n"
                       "    <BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>\n"
                       "    <BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                       "    <BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"" +
                       c.body_type +
                       "\"/>\n  </CreateTableSchema>\n  <CreateTable table-name=\"docs\" with-schema=\"doc\"/>\n"
                       "</DatabaseSchema>\n");
    WriteFileBytes(work + "/data/docs.txt", c.documents);
    WriteFileBytes(dir.file("load.xml"),
                   "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" + vol +
                       "\" quarvel-root=\"" QUARVEL_BUILD_DIR
                       "\">\n  <DocStructure name=\"d\" border-string=\"@DOCUMENT\">\n"
                       "    <Tag name=\"#ID=\" mapping-section=\"ID\"/>\n"
                       "    <Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n"
                       "    <Tag name=\"#BODY=\" mapping-section=\"BODY\"/>\n  </DocStructure>\n"
                       "  <LoaderMap table=\"docs\" doc-structure=\"d\" file=\"data/docs.txt\" encoding=\"UTF-8\"/>\n"
                       "</LoaderSchema>\n");
    std::string out, text;
    if (RunProgramAt(tool(), {"-c", "-s", dir.file("create.xml")}, out, "", work) != 0)
        return "volume not made: " + out;
    for (const char* option : {"-lf", "-i"}) {
        out.clear();
        const int rc = RunProgramAt(tool(), {option, "-m", "300", "-s", dir.file("load.xml")}, out, "", work);
        text += "== console " + std::string(option) + " (exit " + std::to_string(rc) + ")\n" +
                machineless(replaced(undated(out), dir.path(), "<dir>")) + "\n";
    }
    text += "== error file\n" + ReadFileBytes(work + "/error_docs.txt");
    for (const char* file : {".docs.BODY.IDX", ".docs.BODY.POST", ".docs.TITLE.IDX", ".docs.TITLE.POST",
                                    ".docs.PK", "docs.DOC", "lib.CAT"})
        text += storeRecords(vol + "/data/" + file, file);
    return text;
}

// A small deterministic English collection: words drawn by a fixed
// generator, repeats within a document, and a few bodies long enough to be
// stored on overflow pages.
std::string englishDocuments() {
    static const char* const words[] = {
        "apple",  "river", "stone",  "light",  "garden", "window", "silver", "market", "winter", "letter",
        "bridge", "cloud", "forest", "harbor", "island", "jacket", "kettle", "ladder", "meadow", "needle",
        "orange", "pencil", "quiet", "rabbit", "saddle", "tunnel", "valley", "wagon",  "yellow", "zephyr",
        "Ab",     "x",     "don't",  "e-mail", "3rd",    "2026",   "a.b.c",  "UPPER",  "MiXeD",  "über"};
    constexpr unsigned kWords = sizeof words / sizeof *words;
    std::string text;
    unsigned seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int d = 1; d <= 160; ++d) {
        text += "@DOCUMENT\n#ID=" + std::to_string(d) + "\n#TITLE=" + words[next() % kWords] + " " +
                words[next() % kWords] + "\n#BODY=";
        const unsigned n = d % 70 == 0 ? 900 : 4 + next() % 18;
        for (unsigned w = 0; w < n; ++w) text += std::string(w ? " " : "") + words[next() % kWords];
        text += "\n";
    }
    return text;
}

// Korean help-text sentences, with Latin words and digits among them,
// combined into documents.
std::string koreanDocuments() {
    static const char* const sentences[] = {
        "문서를 저장하려면 파일 메뉴에서 저장을 선택하십시오.",
        "표의 셀을 선택한 다음 서식 메뉴를 누릅니다.",
        "이 대화 상자에서 인쇄할 페이지 범위를 지정할 수 있습니다.",
        "글꼴 크기와 색을 바꾸는 방법을 설명합니다.",
        "데이터베이스에 새 테이블을 만들고 필드를 추가합니다.",
        "찾기 및 바꾸기 기능으로 문자열을 검색합니다.",
        "한국어 문서와 English words가 섞인 문장도 색인됩니다.",
        "매크로를 실행하면 작업이 자동으로 처리됩니다.",
        "그림을 삽입하고 크기를 조정하는 방법은 다음과 같습니다.",
        "LibreOffice 7.4 도움말에서 자세한 내용을 확인하십시오."};
    constexpr unsigned kSentences = sizeof sentences / sizeof *sentences;
    std::string text;
    for (unsigned d = 1; d <= 48; ++d) {
        text += "@DOCUMENT\n#ID=k" + std::to_string(d) + "\n#TITLE=" + sentences[d % kSentences] + "\n#BODY=";
        for (unsigned s = 0; s < 1 + d % 5; ++s)
            text += std::string(s ? " " : "") + sentences[(d * 3 + s * 7) % kSentences];
        text += "\n";
    }
    return text;
}

// Refused documents among stored ones: a repeated tag, a repeated key, a
// document without a tag, an empty document, a key-less document.
std::string refusedDocuments() {
    return "@DOCUMENT\n#ID=1\n#TITLE=first\n#BODY=one body\n"
           "@DOCUMENT\n#ID=2\n#TITLE=second\n#TITLE=again\n#BODY=two\n"
           "@DOCUMENT\n#ID=1\n#TITLE=dup\n#BODY=repeated key\n"
           "@DOCUMENT\nnothing tagged here\n"
           "@DOCUMENT\n"
           "@DOCUMENT\n#TITLE=no key\n#BODY=without an id\n"
           "@DOCUMENT\n#ID=4\n#TITLE=fourth\n#BODY=last body kept\n";
}

class RecordedBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseOwnDictionaryKeys(kDictionarySlot); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(kDictionarySlot); }
};

TEST_F(RecordedBuild, EveryStoreRecordConsoleLineAndRefusalIsAsRecorded) {
    if (!ProgramOnPath("db5.3_dump")) GTEST_SKIP() << "db5.3_dump not installed";
    const Corpus corpora[] = {{"english_by_token", "INDEX_BY_TOKEN", englishDocuments()},
                              {"korean_by_token", "INDEX_BY_TOKEN", koreanDocuments()},
                              {"korean_by_analysis", "INDEX_BY_MA", koreanDocuments()},
                              {"refusals", "INDEX_BY_TOKEN", refusedDocuments()}};
    for (const Corpus& c : corpora) {
        const std::string path = std::string(QUARVEL_SOURCE_DIR) + "/tests/dbadmin/recorded/" + c.name + ".txt";
        const std::string got = build(c);
        if (recordWith() != nullptr) {
            WriteFileBytes(path, got);
            continue;
        }
        const std::string want = ReadFileBytes(path);
        ASSERT_FALSE(want.empty()) << path << " not recorded";
        // Compared line by line, so a difference shows where it is.
        std::size_t line = 1, at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) {
            if (got[at] == '\n') ++line;
            ++at;
        }
        if (at < got.size() || at < want.size()) {
            const std::size_t from = want.rfind('\n', at == 0 ? 0 : at - 1);
            const std::size_t s = from == std::string::npos ? 0 : from + 1;
            ADD_FAILURE() << c.name << ": first difference at line " << line << "\nrecorded: "
                          << want.substr(s, want.find('\n', at) - s) << "\nnow:      "
                          << got.substr(s, got.find('\n', at) - s);
        }
    }
}

}  // namespace
