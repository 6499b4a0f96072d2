#include "share/diagnostics.h"

#include <atomic>
#include <iostream>
#include <string>

namespace {

void consoleSink(DiagStream stream, std::string_view text) {
    std::ostream& os = stream == DiagStream::Err ? std::cerr : std::cout;
    os << text;
    os.flush();
}

std::atomic<DiagnosticsSink> gSink{&consoleSink};

}  // namespace

DiagnosticsSink SetDiagnosticsSink(DiagnosticsSink sink) {
    DiagnosticsSink old = gSink.exchange(sink ? sink : &consoleSink);
    return old == &consoleSink ? nullptr : old;
}

void Diagnose(DiagStream stream, std::string_view text) { gSink.load()(stream, text); }

void DiagnoseLine(DiagStream stream, std::string_view text) {
    std::string line(text);
    line += '\n';
    gSink.load()(stream, line);
}

DiagText::~DiagText() {
    const std::string text = text_.str();
    if (!text.empty()) Diagnose(stream_, text);
}
