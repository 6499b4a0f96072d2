// A worker's console texts gathered per request, and the parent's per pass
// of its loop, and written at once: a request's trace lines cost one write
// instead of one per line, and none in daemon mode or on a console that is
// the null device, where they would be lost: those texts are not even
// built (DiagnosticsDiscarded).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "server_state.h"
#include "share/diagnostics.h"

namespace {

std::mutex gLock;
std::string gOut;  // standard output's texts not yet written
bool gDiscardOut = false;
bool gDiscardErr = false;
// Written at once past this size, so that a long verbose trace does not
// grow the buffer without bound.
constexpr std::size_t kFlushAt = 1 << 20;

void writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // the console is gone: the texts are lost, the request is not
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void flushLocked() {
    writeAll(STDOUT_FILENO, gOut.data(), gOut.size());
    gOut.clear();
}

void take(DiagStream stream, std::string_view text) {
    if (stream == DiagStream::Err ? gDiscardErr : gDiscardOut) return;
    std::lock_guard<std::mutex> hold(gLock);
    if (stream == DiagStream::Err) {
        flushLocked();
        writeAll(STDERR_FILENO, text.data(), text.size());
        return;
    }
    gOut.append(text);
    if (gOut.size() >= kFlushAt) flushLocked();
}

// std::cout and std::cerr of the worker feed the same buffer; a flush
// (std::endl) writes nothing by itself.
class Gathering : public std::streambuf {
public:
    explicit Gathering(DiagStream stream) : stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        take(stream_, std::string_view(&ch, 1));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        take(stream_, std::string_view(s, static_cast<std::size_t>(n)));
        return n;
    }

private:
    DiagStream stream_;
};

Gathering gCout(DiagStream::Out);
Gathering gCerr(DiagStream::Err);

// What the installation replaced, for console_buffer_release.
std::streambuf* gOldCout = nullptr;
std::streambuf* gOldCerr = nullptr;
DiagnosticsSink gOldSink = nullptr;
bool gInstalled = false;

// True when `fd` is the null device, whatever name it was opened by.
bool nullDevice(int fd) {
    struct stat at{}, null{};
    return fstat(fd, &at) == 0 && S_ISCHR(at.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           at.st_rdev == null.st_rdev;
}

void discardStreams(bool out, bool err) {
    gDiscardOut = out;
    gDiscardErr = err;
    SetDiagnosticsDiscarded(DiagStream::Out, out);
    SetDiagnosticsDiscarded(DiagStream::Err, err);
}

}  // namespace

void console_buffer_install(bool discard) {
    std::cout.flush();
    std::cerr.flush();
    discardStreams(discard || nullDevice(STDOUT_FILENO), discard || nullDevice(STDERR_FILENO));
    gOldCout = std::cout.rdbuf(&gCout);
    gOldCerr = std::cerr.rdbuf(&gCerr);
    gOldSink = SetDiagnosticsSink(&take);
    gInstalled = true;
}

void console_buffer_release() {
    if (!gInstalled) return;
    console_buffer_flush();
    std::cout.rdbuf(gOldCout);
    std::cerr.rdbuf(gOldCerr);
    SetDiagnosticsSink(gOldSink);
    discardStreams(false, false);
    gInstalled = false;
}

std::size_t console_buffer_pending() {
    std::lock_guard<std::mutex> hold(gLock);
    return gOut.size();
}

void console_buffer_flush() {
    std::lock_guard<std::mutex> hold(gLock);
    flushLocked();
}
