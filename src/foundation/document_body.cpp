// Reading one document body of a document-group file.
#include "share/document_body.h"

#include <algorithm>

namespace {

const char* const kBlanks = " \t\n\r";

// The non-blank text of [from, to), or empty.
std::string stray(const std::string& text, std::size_t from, std::size_t to) {
    // Blanks are skipped from the start position; a first non-blank at or beyond the end means the
    // range itself holds none. At most 40 bytes are returned, enough for an error detail.
    const std::size_t first = text.find_first_not_of(kBlanks, from);
    if (first == std::string::npos || first >= to) return "";
    return text.substr(first, std::min<std::size_t>(to - first, 40));
}

}  // namespace

// Splits the body into names and values, paired by index, after removing comments from a copy. On
// an error, the elements read before it stay in the result.
DocumentBody ParseDocumentBody(const std::string& body) {
    DocumentBody out;
    out.text = body;
    std::string& text = out.text;
    for (std::size_t open; (open = text.find("<!--")) != std::string::npos;) {
        const std::size_t close = text.find("-->", open + 4);
        if (close == std::string::npos) {
            out.error = DocumentBody::kUnclosedComment;
            return out;
        }
        text.erase(open, close + 3 - open);
    }
    // `after`: the end of the last element read, where text outside the
    // elements begins.
    std::size_t pos = 0, after = 0;
    for (;;) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string::npos) break;
        if (std::string left = stray(text, after, lt); !left.empty()) {
            out.error = DocumentBody::kStrayText;
            out.detail = left;
            return out;
        }
        const std::size_t gt = text.find('>', lt + 1);
        if (gt == std::string::npos) {
            out.error = DocumentBody::kNoTagEnd;
            return out;
        }
        // Everything between the angle brackets is the name, so the end tag must repeat it
        // exactly.
        const std::string name = text.substr(lt + 1, gt - lt - 1);
        const std::string end_tag = "</" + name + ">";
        const std::size_t end = text.find(end_tag, gt + 1);
        if (end == std::string::npos) {
            out.error = DocumentBody::kNoEndTag;
            out.detail = end_tag;
            return out;
        }
        out.names.push_back(name);
        // The value is kept raw, up to the first matching end tag; other tags inside it are not
        // split. In "<A>x<B>y</B></A>" the name is "A" and the value "x<B>y</B>".
        out.values.push_back(text.substr(gt + 1, end - gt - 1));
        // One past the '<' of the end tag, so the next search finds the following element and not
        // this end tag again. Stray text is measured from `after`, which lies behind the whole
        // tag.
        pos = end + 1;
        after = end + end_tag.size();
    }
    // Catches text behind the last element, and a body that has text but no tag at all. A blank
    // body passes with no elements.
    if (std::string left = stray(text, after, text.size()); !left.empty()) {
        out.error = DocumentBody::kStrayText;
        out.detail = left;
    }
    return out;
}

// Each marker in the list removes one occurrence, so a line holding the same marker twice passes
// only if the list has it twice. A blank line passes too.
bool OnlyMarkers(const std::string& line, const std::vector<std::string>& markers) {
    std::string rest = line;
    for (const std::string& m : markers)
        if (const std::size_t at = rest.find(m); at != std::string::npos) rest.erase(at, m.size());
    return rest.find_first_not_of(kBlanks) == std::string::npos;
}
