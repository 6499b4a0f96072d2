#include "share/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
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

void DiagnoseFormat(DiagStream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
        Diagnose(stream, text);
    }
    va_end(again);
}

DiagText::~DiagText() {
    const std::string text = text_.str();
    if (!text.empty()) Diagnose(stream_, text);
}
