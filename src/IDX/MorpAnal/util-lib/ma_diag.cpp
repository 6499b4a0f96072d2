// The analyser's printf-formatted texts, handed to the diagnostics sink.
#include <cstdarg>
#include <string>

#include "ma_util.h"

// Formats into a stack buffer first and falls back to an exactly sized string for longer texts,
// then hands the result to Diagnose. A formatting error sends nothing.
void UTIL_Diagnose(DiagStream stream, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses args up, so a second pass needs its own copy.
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (size_t(n) < sizeof small) {
        va_end(again);
        Diagnose(stream, std::string_view(small, size_t(n)));
        return;
    }
    std::string text(size_t(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(n));
    Diagnose(stream, text);
}
