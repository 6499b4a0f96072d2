// libFuzzer target for the message reader. Every input is parsed as a
// received message; whatever parses is assembled again and must come out as
// a message that parses too (what the writer produces, the reader accepts).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/Message.h"

namespace {

// Names whose contents between them write every element kind.
const char* const kWriters[] = {
    "RETRIEVE",
    "RETRIEVE_SIMILAR_DOCUMENTS",
    "GET_XML_NODES_INFO",
    "MULTIPLE_RETRIEVE",
    "DO_SEQUENCE",
    "GET_DB_INFO_RESPONSE",
    "RETRIEVE_RESPONSE",
    "GET_SET_INFO_RESPONSE",
    "GET_TOPIC_INFO_RESPONSE",
    "REVO_RETRIEVE_RESPONSE",
    "CHECK_STATUS_RESPONSE",
    "ERROR",
};

void mustReparse(const std::string& process, const Cparameter_t& record) {
    Message writer;
    writer.body.process = process;
    writer.AssembleMessage(record);
    char* text = nullptr;
    writer.GetOutdata(text);
    Message reader;
    if (reader.ParseMessage(text, "XML_BUFFER") != 0 || reader.body.process != process) {
        std::fprintf(stderr, "assembled message does not parse back: %s\n", text);
        std::abort();
    }
    std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' diagnostics would drown the fuzzer's own output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A received buffer is NUL-terminated and read up to its first NUL.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Message m;
    if (m.ParseMessage(text.c_str(), "XML_BUFFER") != 0) {
        return 0;
    }
    Cparameter_t record;
    if (m.GetParameter(record) != 0) {
        std::abort();
    }
    Message probe;
    probe.body.process = m.body.process;
    if (probe.AssembleObjectRecursion(record) == 0) {
        mustReparse(m.body.process, record);
    }
    mustReparse(kWriters[size % (sizeof kWriters / sizeof kWriters[0])], record);
    return 0;
}
