// Byte sources of the bulk load readers and the line cutter of tagged-text
// files. Header-only; a source belongs to one reader.
#pragma once

#include <streambuf>
#include <string>

namespace loader_detail {

// Bytes of a stream buffer; `ended` is set once a read meets the end.
struct StreamSource {
    std::streambuf* sb;
    bool& ended;
    int get() {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            ended = true;
            return -1;
        }
        return c;
    }
    int peek() {
        const int c = sb->sgetc();
        if (c == std::char_traits<char>::eof()) {
            ended = true;
            return -1;
        }
        return c;
    }
};

// One line into `line`, ending in "\n" unless the input ended first: "\n",
// "\r\n" and a lone "\r" all end a line as "\n" (the byte after a lone "\r"
// stays for the next line; a "\r" at the very end is dropped). False when
// the input held nothing more.
template <typename Source>
bool ReadTextLine(Source& src, std::string& line) {
    line.clear();
    for (;;) {
        const int c = src.get();
        if (c < 0) return !line.empty();
        if (c == '\n') {
            line += '\n';
            return true;
        }
        if (c == '\r') {
            const int next = src.peek();
            if (next == '\n') src.get();
            if (next >= 0) line += '\n';
            return true;
        }
        line += static_cast<char>(c);
    }
}

}  // namespace loader_detail
