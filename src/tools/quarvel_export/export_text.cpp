#include "export_text.h"

#include <iconv.h>

#include <cerrno>

#include "share/string_util.h"

namespace {

// Length of the UTF-8 sequence at p (at most `left` bytes) and its code
// point; 0 when the bytes are no valid sequence.
std::size_t utf8_sequence(const unsigned char* p, std::size_t left, unsigned& cp) {
    const unsigned char b = p[0];
    std::size_t n;
    unsigned min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

class Converter {
public:
    Converter() : cd_(iconv_open("EUC-KR", "UTF-8")) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool convert(const std::string& in, std::string& out, Lacking lacking) {
        out.clear();
        bool whole = true;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            out = in;
            return false;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buf[4096];
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, dst - buf);
            if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            // A character EUC-KR lacks, or bytes that are no UTF-8.
            whole = false;
            unsigned cp = 0;
            std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(src), left, cp);
            if (n != 0 && lacking == Lacking::Reference) {
                out += "&#" + std::to_string(cp) + ";";
            } else {
                out += '?';
                if (n == 0) n = 1;
            }
            src += n;
            left -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return whole;
    }

private:
    iconv_t cd_;
};

Converter& converter() {
    static Converter c;
    return c;
}

bool is_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

bool to_euc_kr(const std::string& utf8, std::string& out, Lacking lacking) {
    if (is_ascii(utf8)) {
        out = utf8;
        return true;
    }
    return converter().convert(utf8, out, lacking);
}

std::string euc_kr_text(const std::string& utf8, Lacking lacking) {
    std::string out;
    to_euc_kr(utf8, out, lacking);
    return out;
}

std::string attribute_value(const std::string& text) {
    // Tab and line ends as references: the reader would turn them into blanks.
    std::string out;
    for (char c : StringUtil::MarkupEscape(text)) {
        if (c == '\t')
            out += "&#9;";
        else if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

std::string shell_word(const std::string& text) {
    bool plain = !text.empty();
    for (unsigned char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            plain = false;
    if (plain) return text;
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string make_text(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '$' ? std::string("$$") : std::string(1, c);
    return out;
}
