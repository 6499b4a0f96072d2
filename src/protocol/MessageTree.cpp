// The nodes of a parsed message. A text in the form this system writes
// (elements without attributes and plain ASCII text between them, as
// AssembleMessage makes it) is read here in one pass; any other text goes
// to the DOM parser, whose document is copied into the same nodes, so the
// readers see one tree whichever way it was built.
//
// The pass accepts a text only when the DOM parser would build the same
// document from it without a complaint: it begins with an element; names
// are ASCII letters, digits, '_', '.' and '-', not beginning with a digit,
// '.' or '-'; tags are "<name>", "</name>" or "<name/>" with nothing else
// inside; text holds tabs, line feeds and printable ASCII but no '&' (no
// entity or character reference to expand), no carriage return (which the
// parser would turn into a line feed) and no "]]>"; after the root only
// blanks, tabs and line feeds. Everything else (declarations, comments,
// CDATA sections, processing instructions, attributes, other bytes) is the
// parser's, and so are the refusals of texts that are not well-formed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "ElementCodec.h"
#include "protocol/Message.h"
#include "share/cpu_features.h"
#include "share/string_util.h"

namespace {

// What each byte may be in the pass, looked up once per byte.
enum : unsigned char {
    kNameStart = 1,  // may begin a name
    kNameByte = 2,   // may continue a name
    kTextRun = 4,    // text kept as it is, other than '<'
};

struct ByteClasses {
    unsigned char v[256];
    constexpr ByteClasses() : v() {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            const bool name = start || (c >= '0' && c <= '9') || c == '.' || c == '-';
            // Tab, line feed and printable ASCII but '&'.
            const bool text = c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F && c != '&');
            v[c] = static_cast<unsigned char>((start ? kNameStart : 0) | (name ? kNameByte : 0) |
                                              (text && c != '<' ? kTextRun : 0));
        }
    }
};
constexpr ByteClasses kClasses;

unsigned char classOf(char c) { return kClasses.v[static_cast<unsigned char>(c)]; }

// The plain bytes of a text run: printable ASCII other than '&', '<' and
// ']', the bytes a run keeps that need no look at their neighbours (tab,
// line feed and ']', which a run keeps too, go the byte way). Adding 0x60 moves
// 0x20..0x7E to the signed bytes below -33 and every other byte to -33 and
// above, so one compare tells the printable ones. Sixteen bytes are looked
// at together: with SSE2 where the processor has it (every x86-64), else
// with the compiler's vectors (NEON, or plain code where there is none).
constexpr size_t kBlock = 16;

#if defined(__SSE2__)

// All ones in each byte of the sixteen at p that is not plain.
inline __m128i stopBytes(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i shifted = _mm_add_epi8(b, _mm_set1_epi8(0x60));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(']')),
                                       _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('&')), _mm_cmpeq_epi8(b, _mm_set1_epi8('<'))));
    return _mm_or_si128(_mm_cmpgt_epi8(shifted, _mm_set1_epi8(-34)), marks);
}

// The place of the first of the sixteen bytes at p that is not plain, or 16.
inline unsigned firstStop(const char* p) {
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stopBytes(p)));
    return mask == 0 ? kBlock : static_cast<unsigned>(__builtin_ctz(mask));
}

// True when the sixty-four bytes at p are all plain.
inline bool plainSixtyFour(const char* p) {
    const __m128i any = _mm_or_si128(_mm_or_si128(stopBytes(p), stopBytes(p + 16)),
                                     _mm_or_si128(stopBytes(p + 32), stopBytes(p + 48)));
    return _mm_movemask_epi8(any) == 0;
}

#if defined(__x86_64__)
#define QUARVEL_SCAN_AVX2 1
// All ones in each byte of the thirty-two at p that is not plain. The three
// marks differ in their low half-bytes (6, 12, 13): a byte's low half picks
// the one mark it could be, and comparing the byte with it finds the marks
// in two steps. Every other pick is 0 (or 0 where the byte's top bit is
// set), which only bytes the range test stops already could equal.
__attribute__((target("avx2"))) inline __m256i stopBytes32(const char* p) {
    const __m256i marks = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, '&', 0, 0, 0, 0, 0, '<', ']', 0, 0, 0, 0, 0, 0, 0, 0, '&',
                                           0, 0, 0, 0, 0, '<', ']', 0, 0);
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i shifted = _mm256_add_epi8(b, _mm256_set1_epi8(0x60));
    return _mm256_or_si256(_mm256_cmpgt_epi8(shifted, _mm256_set1_epi8(-34)),
                           _mm256_cmpeq_epi8(b, _mm256_shuffle_epi8(marks, b)));
}

// From `end`, past every whole sixty-four plain bytes, with AVX2 (taken
// only where the processor has it; the build's baseline lacks it): the
// place of the first byte that is not plain, or where fewer than sixty-four
// bytes are left.
__attribute__((target("avx2"))) size_t plainRunAvx2(const char* text, size_t length, size_t end) {
    while (length - end >= 64) {
        const __m256i low = stopBytes32(text + end), high = stopBytes32(text + end + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (!_mm256_testz_si256(any, any)) {
            const std::uint64_t stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
            return end + static_cast<size_t>(__builtin_ctzll(stops));
        }
        end += 64;
    }
    return end;
}
#endif

#else

using Block = unsigned char __attribute__((vector_size(16)));
using SignedBlock = signed char __attribute__((vector_size(16)));

inline Block stopBytes(const char* p) {
    Block b;
    std::memcpy(&b, p, sizeof b);
    const SignedBlock shifted = reinterpret_cast<SignedBlock>(b + 0x60);
    return reinterpret_cast<Block>((shifted >= -33) | (b == '&') | (b == '<') | (b == ']'));
}

inline unsigned firstStop(const char* p) {
    const Block stop = stopBytes(p);
    std::uint64_t half[2];
    std::memcpy(half, &stop, sizeof half);
    // Each stopping byte is all ones: the first in memory is found by its bits.
    for (unsigned i = 0; i < 2; ++i) {
        if (half[i] == 0) continue;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return 8 * i + static_cast<unsigned>(__builtin_ctzll(half[i])) / 8;
#else
        return 8 * i + static_cast<unsigned>(__builtin_clzll(half[i])) / 8;
#endif
    }
    return kBlock;
}

inline bool plainSixtyFour(const char* p) {
    const Block any = stopBytes(p) | stopBytes(p + 16) | stopBytes(p + 32) | stopBytes(p + 48);
    std::uint64_t half[2];
    std::memcpy(half, &any, sizeof half);
    return (half[0] | half[1]) == 0;
}

#endif

// The end of the text run at `at`: the first byte from there that the run
// does not keep, or `length`. Values (Base64 of document texts) are the
// bulk of a message: a run whose first block is plain is crossed sixty-four
// bytes a step from there, and a block that holds a stop goes straight to
// it; names and numbers end within their first block.
size_t textRunEnd(const char* text, size_t length, size_t at) {
    size_t end = at;
    while (end < length) {
        if (length - end >= kBlock) {
            const unsigned plain = firstStop(text + end);
            end += plain;
            if (plain == kBlock) {
#ifdef QUARVEL_SCAN_AVX2
                if (CpuHasAvx2()) {
                    end = plainRunAvx2(text, length, end);
                    continue;
                }
#endif
                while (length - end >= 4 * kBlock && plainSixtyFour(text + end)) end += 4 * kBlock;
                continue;
            }
        }
        if (!(classOf(text[end]) & kTextRun)) break;
        // "]]>" may not stand in text: the run ends before it, and the
        // text goes to the parser.
        if (text[end] == ']' && length - end >= 3 && text[end + 1] == ']' && text[end + 2] == '>') break;
        ++end;
    }
    return end;
}

#if defined(__SSE2__)
// The place of the first of the sixteen bytes at p that may not continue a
// name (ASCII letters, digits, '_', '.', '-'), or 16. Bytes from 0x80 are
// negative to the signed compares and fall outside every range.
inline unsigned nameBlockEnd(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i folded = _mm_or_si128(b, _mm_set1_epi8(0x20));  // letters as lower case
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(b, _mm_set1_epi8('9' + 1)));
    const __m128i mark = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('_')),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('.')), _mm_cmpeq_epi8(b, _mm_set1_epi8('-'))));
    const unsigned named = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), mark)));
    return static_cast<unsigned>(__builtin_ctz(~named));  // bit 16 and up are clear in named
}
#endif

// The end of the name at `at` (at itself when there is none).
size_t nameEnd(const char* text, size_t length, size_t at) {
    if (at >= length || !(classOf(text[at]) & kNameStart)) return at;
    size_t end = at + 1;
#if defined(__SSE2__)
    while (length - end >= kBlock) {
        const unsigned named = nameBlockEnd(text + end);
        end += named;
        if (named != kBlock) return end;
    }
#endif
    while (end < length && (classOf(text[end]) & kNameByte)) ++end;
    return end;
}

}  // namespace

void MessageNodePool::nextBlock() {
    const size_t n = blockSize(used_);
    if (used_ == blocks_.size())
        blocks_.emplace_back(static_cast<MessageNode*>(::operator new(n * sizeof(MessageNode))));
    next_ = blocks_[used_++].get();
    end_ = next_ + n;
}

// Inline: the scan adds a node for each tag and text, and a call of it
// would cost as much as the adding (every use is in this file).
inline MessageNode* Message::addNode(int type, MessageNode* parent, MessageNode*& last) {
    MessageNode* n = nodes_.add();
    n->type = type;
    if (parent != nullptr) {
        (last != nullptr ? last->next : parent->first) = n;
        last = n;
    }
    return n;
}

void Message::clearNodes() {
    nodes_.clear();
    converted_.clear();
    document_ = nullptr;
}

std::string Message::GetNodeName(const MessageNode* node) {
    if (node == nullptr) return std::string();
    std::string name(node->name);
    StringUtil::ToUpperCase(name);
    return name;
}

bool Message::scanPlain(const char* text, size_t length) {
    clearNodes();
    if (length == 0 || text[0] != '<') return false;
    MessageNode* none = nullptr;
    MessageNode* document = addNode(xercesc::DOMNode::DOCUMENT_NODE, nullptr, none);
    document->name = "#document";
    struct Open {
        MessageNode* node;
        MessageNode* last;  // its last child so far
    };
    // The open elements, the document first: a stack deeper than any
    // message this system writes, on the call stack, moved to a vector of
    // twice the depth each time a document goes deeper.
    constexpr size_t kInlineDepth = 16;
    Open inline_open[kInlineDepth];
    std::vector<Open> wider;
    Open* open = inline_open;
    size_t room = kInlineDepth;
    open[0] = {document, nullptr};
    size_t depth = 1;
    bool rootDone = false;
    const auto refuse = [&] {
        clearNodes();
        return false;
    };
    size_t at = 0;
    while (at < length) {
        if (text[at] == '<') {
            if (at + 1 < length && text[at + 1] == '/') {
                if (depth == 1) return refuse();
                // The open element's name (a name, checked when it was read)
                // followed by '>' is the one end tag that closes it.
                const std::string_view name = open[depth - 1].node->name;
                const size_t end = at + 2 + name.size();
                if (end >= length || text[end] != '>' ||
                    !protocol_codec::SameNameBytes(name.data(), text + at + 2, name.size()))
                    return refuse();
                --depth;
                rootDone = depth == 1;
                at = end + 1;
                continue;
            }
            const size_t end = nameEnd(text, length, at + 1);
            if (rootDone || end == at + 1 || end >= length) return refuse();
            bool empty = false;
            size_t next = end + 1;
            if (text[end] == '/' && end + 1 < length && text[end + 1] == '>') {
                empty = true;
                next = end + 2;
            } else if (text[end] != '>') {
                return refuse();
            }
            Open& parent = open[depth - 1];
            MessageNode* element = addNode(xercesc::DOMNode::ELEMENT_NODE, parent.node, parent.last);
            element->name = std::string_view(text + at + 1, end - at - 1);
            if (empty)
                rootDone = depth == 1;
            else {
                if (depth == room) {
                    std::vector<Open> grown(2 * depth);
                    std::copy(open, open + depth, grown.begin());
                    wider.swap(grown);
                    open = wider.data();
                    room = wider.size();
                }
                open[depth++] = {element, nullptr};
            }
            at = next;
            continue;
        }
        const size_t end = textRunEnd(text, length, at);
        if (end < length && text[end] != '<') return refuse();
        if (depth == 1) {
            // After the root element only white space, which makes no node.
            for (size_t i = at; i < end; ++i)
                if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n') return refuse();
        } else {
            Open& parent = open[depth - 1];
            addNode(xercesc::DOMNode::TEXT_NODE, parent.node, parent.last)->value = std::string_view(text + at, end - at);
        }
        at = end;
    }
    if (!rootDone || depth != 1) return refuse();
    document_ = document;
    return true;
}

void Message::copyDocument() {
    clearNodes();
    const xercesc::DOMDocument* source = GetDocument();
    if (source == nullptr) return;
    MessageNode* none = nullptr;
    MessageNode* document = addNode(source->getNodeType(), nullptr, none);
    const auto keep = [this](const XMLCh* text) -> std::string_view {
        std::string utf8 = quarvel_xml_to_utf8(text);
        return utf8.empty() ? std::string_view() : converted_.emplace_front(std::move(utf8));
    };
    document->name = keep(source->getNodeName());
    // Depth first without recursion: a document may nest deeper than any
    // stack would take.
    struct Frame {
        const xercesc::DOMNode* next;  // the next child to copy
        MessageNode* parent;
        MessageNode* last;
    };
    std::vector<Frame> frames{{source->getFirstChild(), document, nullptr}};
    while (!frames.empty()) {
        Frame& f = frames.back();
        const xercesc::DOMNode* from = f.next;
        if (from == nullptr) {
            frames.pop_back();
            continue;
        }
        f.next = from->getNextSibling();
        MessageNode* n = addNode(from->getNodeType(), f.parent, f.last);
        n->name = keep(from->getNodeName());
        n->value = keep(from->getNodeValue());
        if (from->getFirstChild() != nullptr) frames.push_back({from->getFirstChild(), n, nullptr});
    }
    document_ = document;
}
