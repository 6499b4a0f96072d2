/*
 * Sends diagnostic text to a replaceable sink, which is the console until another is set. Plain,
 * line and printf-style calls build their text and hand it to the sink in one call. DiagText
 * instead collects text in a string stream and delivers it from its destructor, unless its stream
 * was marked discarded when it was constructed. Sink and discard flags are atomics shared by all
 * threads, while finished string streams are kept for reuse in a list per thread.
 */
#include "share/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

void consoleSink(DiagStream stream, std::string_view text) {
    std::ostream& os = stream == DiagStream::Err ? std::cerr : std::cout;
    os << text;
    os.flush();
}

// Never null, because SetDiagnosticsSink stores the console sink in place of null; callers
// therefore invoke it unchecked.
std::atomic<DiagnosticsSink> gSink{&consoleSink};
std::atomic<bool> gDiscarded[2] = {false, false};

std::atomic<bool>& discarded(DiagStream stream) { return gDiscarded[stream == DiagStream::Err ? 1 : 0]; }

}  // namespace

void SetDiagnosticsDiscarded(DiagStream stream, bool on) { discarded(stream).store(on, std::memory_order_relaxed); }

bool DiagnosticsDiscarded(DiagStream stream) { return discarded(stream).load(std::memory_order_relaxed); }

// Returns nullptr when the console sink was active, so the result can be passed back later to
// restore the earlier state. Another thread may have loaded the old sink just before the exchange
// and still be calling it.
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
    // The first vsnprintf, which only measures, uses up args, so the second pass needs its own
    // copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        // One extra byte for the terminator vsnprintf writes: "abc" measures 3, needs 4, and is
        // cut back to 3 below.
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
        Diagnose(stream, text);
    }
    va_end(again);
}

namespace {

// The streams of a thread's finished texts; a few are kept.
constexpr std::size_t kIdleStreams = 8;

struct IdleStreams {
    std::vector<std::ostringstream*> streams;
    ~IdleStreams();
};

// Trivially destructible, so a text written after the thread's list is gone
// (a static object's destructor) can still tell.
thread_local bool tIdleGone = false;
thread_local IdleStreams tIdle;

IdleStreams::~IdleStreams() {
    tIdleGone = true;
    for (std::ostringstream* s : streams) delete s;
}

std::ostringstream& takeStream() {
    // The flag is tested first so that a destroyed list is never touched. The caller owns the
    // stream until it calls giveBack.
    if (tIdleGone || tIdle.streams.empty()) return *new std::ostringstream;
    std::ostringstream* s = tIdle.streams.back();
    tIdle.streams.pop_back();
    return *s;
}

void giveBack(std::ostringstream& s) {
    if (tIdleGone || tIdle.streams.size() == kIdleStreams) {
        delete &s;
        return;
    }
    // As a new stream is: empty, no error, the default format.
    s.str(std::string());
    s.clear();
    s.flags(std::ios_base::skipws | std::ios_base::dec);
    s.precision(6);
    s.width(0);
    s.fill(s.widen(' '));
    tIdle.streams.push_back(&s);
}

}  // namespace

DiagText::DiagText(DiagStream stream)
    : stream_(stream), text_(DiagnosticsDiscarded(stream) ? nullptr : &takeStream()) {}

DiagText::~DiagText() {
    if (text_ == nullptr) return;
    // Copied out first, since giveBack empties or deletes the stream. The stream is back before
    // the sink runs, so a DiagText used inside the sink can take it again.
    const std::string text = text_->str();
    giveBack(*text_);
    if (!text.empty()) Diagnose(stream_, text);
}
