// Message assembly and parsing: a retrieval request and a 20-document
// answer, each assembled into text and parsed back into a record, as the
// client and the server do for one exchange (a fresh Message per side);
// the reading side alone, and the XML library's share of it. A top-10's
// page answer (ten documents with their stored text) is built from the
// Korean help pages and from the English corpus when QUARVEL_BENCH_CORPUS
// names their directory. A client's whole reading of a page answer (the
// frame taken from a socket, then parsed) is measured over a socket pair.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "protocol/Message.h"
#include "protocol/Transport.h"
#include "bench_corpus.h"

namespace {

Cparameter_t RetrieveRequest() {
    Cparameter_t p;
    p.table_namelist = {"NEWS"};
    p.space_operator = 1;
    p.method = 2;
    p.query = "대한민국 & (seoul | busan) & 경제";
    p.term_expansion = 1;
    p.thesaurus_levels = {1};
    p.order = true;
    Cdisplay_t d;
    d.section_name = "BODY";
    d.highlight_method = 1;
    d.start_tag = "<b>";
    d.end_tag = "</b>";
    d.summary_length = 200;
    d.query_section_list = {"TITLE", "BODY"};
    p.displays = {d};
    return p;
}

Cparameter_t DocumentsAnswer() {
    Cparameter_t p;
    p.set_id = 12;
    p.service_time = 5;
    for (uint32_t i = 0; i < 20; ++i) {
        Cdocument_t doc;
        doc.document_id = 1000 + i;
        doc.table_id = 1;
        doc.weight = 0.5f;
        doc.primary_key = "NEWS-" + std::to_string(i);
        Csection_t title;
        title.section_name = "TITLE";
        title.section_value = "서울 경제 소식 " + std::to_string(i);
        Csection_t body;
        body.section_name = "BODY";
        body.section_value = std::string(300, 'x') + " 대한민국 경제는 " + std::to_string(i);
        body.offset_list = {10, 40};
        body.length_list = {6, 6};
        doc.sections = {title, body};
        p.documents.push_back(doc);
    }
    return p;
}

// Ten documents of a corpus file as a page answer: the text as the BODY
// section, the first words as the TITLE, highlight offsets as a top-10 has.
bool PageAnswer(const char* file, std::size_t min_bytes, Cparameter_t& p) {
    std::vector<std::string> lines;
    if (!LoadCorpusLines(file, 10, min_bytes, lines)) return false;
    p.set_id = 7;
    p.service_time = 3;
    uint32_t id = 1;
    for (const std::string& line : lines) {
        Cdocument_t doc;
        doc.document_id = id;
        doc.table_id = 1;
        doc.weight = 0.25f * static_cast<float>(id);
        doc.primary_key = "PAGE-" + std::to_string(id++);
        Csection_t title;
        title.section_name = "TITLE";
        title.section_value = line.substr(0, line.find(' ', 40));
        Csection_t body;
        body.section_name = "BODY";
        body.section_value = line;
        body.offset_list = {10, 40, 90};
        body.length_list = {6, 6, 6};
        doc.sections = {title, body};
        p.documents.push_back(doc);
    }
    return true;
}

void RoundTrip(benchmark::State& state, const char* process, const Cparameter_t& record) {
    size_t bytes = 0;
    for (auto _ : state) {
        Message writer;
        writer.body.process = process;
        writer.AssembleMessage(record);
        char* text = nullptr;
        writer.GetOutdata(text);
        Message reader;
        const int rc = reader.ParseMessage(text, "XML_BUFFER");
        Cparameter_t parsed;
        reader.GetParameter(parsed);
        benchmark::DoNotOptimize(rc);
        bytes += std::char_traits<char>::length(text);
        std::free(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void Assemble(benchmark::State& state, const char* process, const Cparameter_t& record) {
    for (auto _ : state) {
        Message writer;
        writer.body.process = process;
        writer.AssembleMessage(record);
        benchmark::DoNotOptimize(writer.out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

std::string Assembled(const char* process, const Cparameter_t& record) {
    Message writer;
    writer.body.process = process;
    writer.AssembleMessage(record);
    return std::string(writer.out.view());
}

// The reading side alone: a fresh Message parses the text and hands out the record.
void Parse(benchmark::State& state, const char* process, const Cparameter_t& record) {
    const std::string text = Assembled(process, record);
    for (auto _ : state) {
        Message reader;
        const int rc = reader.ParseMessage(text.c_str(), "XML_BUFFER");
        Cparameter_t parsed;
        reader.GetParameter(parsed);
        benchmark::DoNotOptimize(rc);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["message_bytes"] = static_cast<double>(text.size());
}

// What the XML library alone costs for the same text: the document is
// built, no element is read.
void DomOnly(benchmark::State& state, const char* process, const Cparameter_t& record) {
    const std::string text = Assembled(process, record);
    for (auto _ : state) {
        QuarvelDomParser dom;
        benchmark::DoNotOptimize(dom.ParseBuffer(text.data(), text.size()));
    }
    state.SetItemsProcessed(state.iterations());
}

// A status check's request (an empty record) and its answer, as the server
// fills it, each assembled and parsed back: the two texts of the exchange.
Cparameter_t StatusAnswer() {
    Cparameter_t p;
    p.flag = true;
    p.server_type = 0;
    p.server_version = "3.1.30";
    p.db_description = "quarvel volume";
    return p;
}

void BM_CheckStatusRoundTrip(benchmark::State& state) {
    const Cparameter_t request, answer = StatusAnswer();
    for (auto _ : state) {
        for (const auto& [process, record] : {std::pair<const char*, const Cparameter_t*>{"CHECK_STATUS", &request},
                                              {"CHECK_STATUS_RESPONSE", &answer}}) {
            Message writer;
            writer.body.process = process;
            writer.AssembleMessage(*record);
            char* text = nullptr;
            writer.GetOutdata(text);
            Message reader;
            benchmark::DoNotOptimize(reader.ParseMessage(text, "XML_BUFFER"));
            Cparameter_t parsed;
            reader.TakeParameter(parsed);
            std::free(text);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RetrieveRequestRoundTrip(benchmark::State& state) { RoundTrip(state, "RETRIEVE", RetrieveRequest()); }
void BM_RetrieveRequestAssemble(benchmark::State& state) { Assemble(state, "RETRIEVE", RetrieveRequest()); }
void BM_TwentyDocumentAnswerRoundTrip(benchmark::State& state) {
    RoundTrip(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", DocumentsAnswer());
}
void BM_TwentyDocumentAnswerAssemble(benchmark::State& state) {
    Assemble(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", DocumentsAnswer());
}

void BM_RetrieveRequestParse(benchmark::State& state) { Parse(state, "RETRIEVE", RetrieveRequest()); }
void BM_RetrieveRequestDomOnly(benchmark::State& state) { DomOnly(state, "RETRIEVE", RetrieveRequest()); }
void BM_TwentyDocumentAnswerParse(benchmark::State& state) {
    Parse(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", DocumentsAnswer());
}

// The page answer of the Korean or the English corpus; false, with the
// benchmark skipped, when the corpus is not there.
template <bool Korean>
bool LoadPage(benchmark::State& state, Cparameter_t& p) {
    if (Korean ? PageAnswer("ko-pages.txt", 1000, p) : PageAnswer("en-large.txt", 1500, p)) return true;
    state.SkipWithError("QUARVEL_BENCH_CORPUS is not set or lacks the corpus");
    return false;
}

template <bool Korean>
void PageAnswerCase(benchmark::State& state, bool parse) {
    Cparameter_t p;
    if (!LoadPage<Korean>(state, p)) return;
    if (parse)
        Parse(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", p);
    else
        Assemble(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", p);
}
// The client's side of an answer: the frame is written into a socket pair
// (whose buffer holds a page answer) and read back as the client library
// reads it, then parsed into a record.
void Receive(benchmark::State& state, const char* process, const Cparameter_t& record) {
    const std::string text = Assembled(process, record);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const int room = static_cast<int>(4 * text.size() + 4096);
    setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    for (auto _ : state) {
        if (Send_Message(text.c_str(), pair[0]) < 0) {
            state.SkipWithError("send failed");
            break;
        }
        size_t length = 0;
        char* in = Receive_Message(pair[1], false, &length);
        if (in == nullptr) {
            state.SkipWithError("receive failed");
            break;
        }
        Message reader;
        const int rc = reader.ParseMessage(in, length, "XML_BUFFER");
        Cparameter_t parsed;
        reader.TakeParameter(parsed);
        benchmark::DoNotOptimize(rc);
        std::free(in);
    }
    close(pair[0]);
    close(pair[1]);
    state.SetItemsProcessed(state.iterations());
}

template <bool Korean>
void PageReceiveCase(benchmark::State& state) {
    Cparameter_t p;
    if (LoadPage<Korean>(state, p)) Receive(state, "GET_DOCUMENTS_FROM_RESULT_RESPONSE", p);
}

void BM_KoreanPageAnswerReceive(benchmark::State& state) { PageReceiveCase<true>(state); }
void BM_EnglishPageAnswerReceive(benchmark::State& state) { PageReceiveCase<false>(state); }
void BM_KoreanPageAnswerParse(benchmark::State& state) { PageAnswerCase<true>(state, true); }
void BM_KoreanPageAnswerAssemble(benchmark::State& state) { PageAnswerCase<true>(state, false); }
void BM_EnglishPageAnswerParse(benchmark::State& state) { PageAnswerCase<false>(state, true); }
void BM_EnglishPageAnswerAssemble(benchmark::State& state) { PageAnswerCase<false>(state, false); }

BENCHMARK(BM_KoreanPageAnswerReceive);
BENCHMARK(BM_EnglishPageAnswerReceive);
BENCHMARK(BM_KoreanPageAnswerParse);
BENCHMARK(BM_KoreanPageAnswerAssemble);
BENCHMARK(BM_EnglishPageAnswerParse);
BENCHMARK(BM_EnglishPageAnswerAssemble);
BENCHMARK(BM_CheckStatusRoundTrip);
BENCHMARK(BM_RetrieveRequestRoundTrip);
BENCHMARK(BM_RetrieveRequestAssemble);
BENCHMARK(BM_RetrieveRequestParse);
BENCHMARK(BM_RetrieveRequestDomOnly);
BENCHMARK(BM_TwentyDocumentAnswerParse);
BENCHMARK(BM_TwentyDocumentAnswerRoundTrip);
BENCHMARK(BM_TwentyDocumentAnswerAssemble);

}  // namespace

BENCHMARK_MAIN();
