// Document summaries: a window of a section value without its markup,
// chosen so that it holds hits of the query terms.
#include <algorithm>
#include <cstdint>

#include "query/Highlight.h"
#include "share/string_util.h"

namespace {

// Cuts a section value down to a plain-text window that holds a query hit. summarizeDocument
// strips the tags, then tries half-overlapping windows until highlightByPos reports a position in
// one. summarizeByTag and summarizeByPos put that summary in place of the caller's document and
// highlight it afresh, so the positions refer to the summary.
constexpr const char* kEllipsis = "...";

}  // namespace

// A '<' with no later '>' stays as text, with all that follows it. Nothing replaces a removed tag,
// so the words on either side of it run together.
std::string Highlight::deleteTag(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t lt = text.find('<', at);
        if (lt == std::string::npos) break;
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string::npos) break;
        out.append(text, at, lt - at);
        at = gt + 1;
    }
    out.append(text, at, std::string::npos);
    StringUtil::TrimString(out, " \t\r\n");
    return out;
}

// start is a byte offset, n a count of characters. Returns 0 once the window reaches the end,
// otherwise the byte offset of its middle, where the next window starts: ten ASCII characters with
// n = 6 give windows at 0, 3 and 6. Below n = 2 the offset would not advance.
std::uint32_t Highlight::substrByUTF8(const std::string& text, std::uint32_t start, std::int32_t n, std::string& out) {
    out.clear();
    std::size_t at = std::min<std::size_t>(start, text.size());
    std::size_t half = at;
    for (std::int32_t count = 0; count < n && at < text.size();) {
        at += charBytes(text, at);
        if (++count == n / 2) half = at;
    }
    out.assign(text, std::min<std::size_t>(start, text.size()), at - std::min<std::size_t>(start, text.size()));
    return at >= text.size() ? 0 : static_cast<std::uint32_t>(half);
}

std::string Highlight::summarizeDocument(const std::string& document, std::vector<std::string> terms,
                                         std::int32_t count, std::int32_t length) {
    if (document.empty() || length == 0) return document;
    // The window comes from the client: bounded by what the mixed matching
    // can take, and computed without overflow.
    const std::int64_t c = count <= 0 ? 1 : count, l = length <= 2 ? 3 : length;
    const std::int32_t W = static_cast<std::int32_t>(std::min<std::int64_t>(c * l, HL_MAX_WINDOW_CHARS));
    const std::string text = deleteTag(document);
    if (lengthByUTF8(text) <= W) return text;
    std::string head;
    substrByUTF8(text, 0, W, head);
    if (terms.empty()) return head + kEllipsis;
    std::uint32_t start = 0;
    for (bool first = true;; first = false) {
        std::string window;
        const std::uint32_t next = substrByUTF8(text, start, W, window);
        bool allFound = false;
        // One position is enough to accept a window; allFound plays no part in the choice.
        if (!highlightByPos(window, HL_PLAIN_TYPE, terms, allFound).empty())
            return (first ? "" : kEllipsis) + window + (next == 0 ? "" : kEllipsis);
        if (next == 0) break;
        start = next;
    }
    return head + kEllipsis;
}

void Highlight::summarizeByTag(std::string& document, std::vector<std::string> terms, const std::string& beginTag,
                               const std::string& endTag, std::int32_t count, std::int32_t length) {
    const std::string summary = summarizeDocument(document, terms, count, length);
    document = insertTag(summary, beginTag, endTag, highlightByPos(summary, HL_PLAIN_TYPE, terms));
}

std::vector<_Position> Highlight::summarizeByPos(std::string& document, std::vector<std::string> terms,
                                                 std::int32_t count, std::int32_t length) {
    document = summarizeDocument(document, terms, count, length);
    return highlightByPos(document, HL_PLAIN_TYPE, terms);
}
