// Byte sources of the bulk load readers and the line cutter of tagged-text
// files. Header-only; a source belongs to one reader.
#pragma once

#include <cstddef>
#include <cstring>
#include <streambuf>
#include <string>

namespace loader_detail {

// Bytes of a stream read in blocks of the caller's buffer; `ended` is set
// once a read meets the end. Besides the byte reads, chunk() shows the
// bytes read and not yet taken (false at the end) and skip() takes them, so
// that a line is cut out of the block at once.
struct StreamSource {
    std::streambuf* sb;
    bool& ended;
    std::string& block;
    std::size_t& pos;

    bool chunk(const char*& p, std::size_t& n) {
        if (pos >= block.size() && !refill()) return false;
        p = block.data() + pos;
        n = block.size() - pos;
        return true;
    }
    void skip(std::size_t n) { pos += n; }
    int get() {
        if (pos >= block.size() && !refill()) return -1;
        return static_cast<unsigned char>(block[pos++]);
    }
    int peek() {
        if (pos >= block.size() && !refill()) return -1;
        return static_cast<unsigned char>(block[pos]);
    }

private:
    bool refill() {
        block.resize(kBlock);
        const std::streamsize got = sb->sgetn(block.data(), static_cast<std::streamsize>(kBlock));
        block.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        pos = 0;
        if (block.empty()) ended = true;
        return !block.empty();
    }
    static constexpr std::size_t kBlock = 256u << 10;
};

// One line appended to `out`, ending in "\n" unless the input ended first:
// "\n", "\r\n" and a lone "\r" all end a line as "\n" (the byte after a
// lone "\r" stays for the next line; a "\r" at the very end is dropped).
// False when the input held nothing more.
template <typename Source>
bool AppendTextLine(Source& src, std::string& out) {
    const std::size_t start = out.size();
    for (;;) {
        const char* p = nullptr;
        std::size_t n = 0;
        if (!src.chunk(p, n)) return out.size() > start;
        // The first "\n" or "\r": "\r" is rare, so the second look only
        // runs over the bytes before the "\n".
        const void* lf = std::memchr(p, '\n', n);
        std::size_t i = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
        if (const void* cr = std::memchr(p, '\r', i)) i = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
        out.append(p, i);
        if (i == n) {
            src.skip(n);
            continue;
        }
        const char c = p[i];
        src.skip(i + 1);
        if (c == '\n') {
            out += '\n';
            return true;
        }
        const int next = src.peek();
        if (next == '\n') src.get();
        if (next >= 0) out += '\n';
        return true;
    }
}

}  // namespace loader_detail
