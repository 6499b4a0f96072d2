// Character-set conversion over iconv. Every call has its own converter.
#include "share/iconv_str.h"
#include "share/diagnostics.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

// Closes the converter when the scope ends.
struct Converter {
    iconv_t cd;
    explicit Converter(iconv_t c) : cd(c) {}
    ~Converter() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

}  // namespace

namespace {

bool names_utf8(const std::string& code) {
    if (code.size() != 5 && code.size() != 4) return false;
    std::string up;
    for (char c : code) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return up == "UTF-8" || up == "UTF8";
}

// Well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF): text that a UTF-8 to UTF-8 conversion gives back unchanged.
bool well_formed_utf8(const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else
            return false;
        if (end - p <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += n + 1;
    }
    return true;
}

}  // namespace

int IconvString(const std::string& fromcode, const std::string& tocode, const std::string& input, std::string& output) {
    // The common UTF-8 to UTF-8 pass over sound text changes nothing.
    if (names_utf8(fromcode) && names_utf8(tocode) && well_formed_utf8(input)) {
        output = input;
        return 0;
    }
    Converter conv(iconv_open(tocode.c_str(), fromcode.c_str()));
    if (conv.cd == (iconv_t)-1) {
        DiagnoseLine(DiagStream::Err, "iconv_open error..!! " + fromcode + " to " + tocode);
        return 1;
    }

    std::vector<char> buf(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inleft = input.size();
    size_t used = 0;
    while (inleft > 0) {
        char* out = buf.data() + used;
        size_t outleft = buf.size() - used;
        size_t rc = iconv(conv.cd, &in, &inleft, &out, &outleft);
        used = buf.size() - outleft;
        if (rc != (size_t)-1) break;
        if (errno == E2BIG) {
            // Only a stateful or unusually wide target needs more than four
            // bytes per input byte; grow and go on.
            buf.resize(buf.size() * 2);
            continue;
        }
        // An invalid or incomplete sequence: one '?' for the byte, then on.
        if (used + 1 > buf.size()) buf.resize(buf.size() * 2);
        buf[used++] = '?';
        ++in;
        --inleft;
    }
    output.assign(buf.data(), used);
    return 0;
}

int IconvString2(const std::string& input, const std::string& fromcode, std::string& output,
                 const std::string& tocode) {
    char* result = nullptr;
    size_t length = 0;
    const char* start = input.data();
    if (iconv_string(tocode.c_str(), fromcode.c_str(), start, start + input.size(), &result, &length) < 0) {
        DiagnoseLine(DiagStream::Err, std::string("iconv_string: ") + std::strerror(errno));
        free(result);
        return -1;
    }
    output.assign(result ? result : "", result ? length : 0);
    free(result);
    return 0;
}

int EUCKR_TO_UTF8(const std::string& input, std::string& output) {
    IconvString("EUC-KR", "UTF-8", input, output);
    return 0;
}

int UTF8_TO_EUCKR(const std::string& input, std::string& output) {
    IconvString("UTF-8", "EUC-KR", input, output);
    return 0;
}

// UCS-2 is most significant byte first, without a byte-order mark.
int UTF8_TO_UCS2(const std::string& input, std::string& output) {
    IconvString("UTF-8", "UCS-2BE", input, output);
    return 0;
}

int UCS2_TO_UTF8(const std::string& input, std::string& output) {
    IconvString("UCS-2BE", "UTF-8", input, output);
    return 0;
}

std::string EUCONVCODE(const std::string& text) {
    std::string out;
    IconvString("EUC-KR", "UTF-8", text, out);
    return out;
}

std::string UECONVCODE(const std::string& text) {
    std::string out;
    IconvString("UTF-8", "EUC-KR", text, out);
    return out;
}

void EUPRINT(const std::string& text) { DiagnoseLine(DiagStream::Out, EUCONVCODE(text)); }

void UEPRINT(const std::string& text) { DiagnoseLine(DiagStream::Out, UECONVCODE(text)); }

namespace {

// One pass over the input; counts the bytes (out == nullptr: into a scratch
// buffer) or writes them. 0, or -1 with errno on an invalid sequence or
// another error. An incomplete sequence at the end ends the pass quietly.
int convertPass(iconv_t cd, const char* start, const char* end, char* out, size_t outsize, size_t* count) {
    char scratch[4096];
    char* in = const_cast<char*>(start);
    size_t inleft = static_cast<size_t>(end - start);
    size_t total = 0;
    while (inleft > 0) {
        char* op = out ? out + total : scratch;
        size_t opleft = out ? outsize - total : sizeof scratch;
        size_t before = opleft;
        size_t rc = iconv(cd, &in, &inleft, &op, &opleft);
        total += before - opleft;
        if (rc != (size_t)-1) break;
        if (errno == E2BIG) {
            if (out) return -1;  // the first pass sized the block exactly
            continue;
        }
        if (errno == EINVAL) break;
        return -1;
    }
    // Flush the converter's shift state.
    char* op = out ? out + total : scratch;
    size_t opleft = out ? outsize - total : sizeof scratch;
    size_t before = opleft;
    if (iconv(cd, nullptr, nullptr, &op, &opleft) == (size_t)-1) return -1;
    total += before - opleft;
    *count = total;
    return 0;
}

int tryCandidates(const char* tocode, const char* const* candidates, const char* start, const char* end, char** resultp,
                  size_t* lengthp) {
    int ret = -1;
    for (const char* const* c = candidates; *c; ++c) {
        ret = iconv_string(tocode, *c, start, end, resultp, lengthp);
        if (!(ret < 0 && errno == EILSEQ)) return ret;
    }
    return ret;
}

}  // namespace

int iconv_string(const char* tocode, const char* fromcode, const char* start, const char* end, char** resultp,
                 size_t* lengthp) {
    Converter conv(iconv_open(tocode, fromcode));
    if (conv.cd == (iconv_t)-1) {
        if (errno != EINVAL) return -1;
        // glibc has no auto-detecting decoders: try real encodings in turn.
        static const char* const utf8[] = {"UTF-8", "ISO-8859-1", nullptr};
        static const char* const jp[] = {"ISO-2022-JP-2", "EUC-JP", "SHIFT_JIS", nullptr};
        static const char* const kr[] = {"ISO-2022-KR", "EUC-KR", nullptr};
        if (strcmp(fromcode, "autodetect_utf8") == 0) return tryCandidates(tocode, utf8, start, end, resultp, lengthp);
        if (strcmp(fromcode, "autodetect_jp") == 0) return tryCandidates(tocode, jp, start, end, resultp, lengthp);
        if (strcmp(fromcode, "autodetect_kr") == 0) return tryCandidates(tocode, kr, start, end, resultp, lengthp);
        errno = EINVAL;
        return -1;
    }

    size_t length = 0;
    if (convertPass(conv.cd, start, end, nullptr, 0, &length) < 0) return -1;
    if (lengthp) *lengthp = length;
    if (!resultp) return 0;
    if (length == 0) return 0;

    char* result = static_cast<char*>(*resultp ? realloc(*resultp, length) : malloc(length));
    if (!result) {
        errno = ENOMEM;
        return -1;
    }
    *resultp = result;

    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    size_t written = 0;
    if (convertPass(conv.cd, start, end, result, length, &written) < 0) return -1;
    return 0;
}

int convert_code_euckr2utf8(std::string& source, std::string& destination) {
    // Only a name on the first line (the XML declaration) counts.
    const std::string::size_type lineEnd = source.find('\n');
    static const char* const names[] = {"EUC-KR", "EUCKR", "euc-kr", "euckr"};
    bool euckr = false;
    for (const char* name : names) {
        const std::string::size_type pos = source.find(name);
        if (pos != std::string::npos && (lineEnd == std::string::npos || pos < lineEnd)) {
            source.replace(pos, strlen(name), "utf-8");
            euckr = true;
            break;
        }
    }
    if (euckr)
        IconvString("EUC-KR", "UTF-8", source, destination);
    else
        destination = source;
    return 0;
}
