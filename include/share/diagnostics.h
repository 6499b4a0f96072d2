// The one way library code writes console texts (progress lines, warnings,
// the messages of failed calls): through Diagnose, never straight to
// stdout or stderr. By default the texts go to standard output or standard
// error as the stream says, flushed line by line; a program (a server that
// logs, a test that reads them) points them elsewhere with
// SetDiagnosticsSink.
//
// The sink is process-wide and may be swapped while other threads write:
// each text goes to the sink current when it is written. The sink must be
// safe to call from several threads at once; it owns nothing it is given.
#pragma once

#include <sstream>
#include <string_view>

enum class DiagStream { Out, Err };

// Receives one text, its line ends included.
using DiagnosticsSink = void (*)(DiagStream stream, std::string_view text);

// Installs a sink and returns the one it replaces; nullptr restores the
// console.
DiagnosticsSink SetDiagnosticsSink(DiagnosticsSink sink);

void Diagnose(DiagStream stream, std::string_view text);

// Whether the stream's texts are dropped unread (a daemon's console, a
// console on the null device). Set by the program that installs such a
// sink; a caller may then skip building a trace line, and DiagText does.
void SetDiagnosticsDiscarded(DiagStream stream, bool discarded);
bool DiagnosticsDiscarded(DiagStream stream);

// One line: the text followed by a line end.
void DiagnoseLine(DiagStream stream, std::string_view text);

// A text formatted as printf formats it, handed to Diagnose whole.
void DiagnoseFormat(DiagStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A text built with stream insertions and handed to Diagnose as one text
// when the statement that made it ends:
//     DiagText(DiagStream::Out) << "size:" << n << std::endl;
// Its stream is one the thread has used for an earlier text (made again
// with the default format), as making a stream costs more than most texts.
// On a discarded stream nothing is formatted (the operands are still
// evaluated: a costly one is skipped by asking DiagnosticsDiscarded first).
class DiagText {
public:
    explicit DiagText(DiagStream stream);
    ~DiagText();
    DiagText(const DiagText&) = delete;
    DiagText& operator=(const DiagText&) = delete;

    template <class T>
    DiagText& operator<<(const T& value) {
        if (text_ != nullptr) *text_ << value;
        return *this;
    }
    // std::endl and the other manipulators.
    DiagText& operator<<(std::ostream& (*manip)(std::ostream&)) {
        if (text_ != nullptr) *text_ << manip;
        return *this;
    }

private:
    DiagStream stream_;
    std::ostringstream* text_;  // nullptr: the stream is discarded
};
