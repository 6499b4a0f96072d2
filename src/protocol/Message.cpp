// The message envelope, the version rule and the atom encodings.
//
// Atom encodings (one element whose only child is the value's text):
//   text       Base64 of the bytes (plain while LogAnalyzer is set, and
//              always in the log form)
//   bool       "TRUE" / "FALSE"; read true exactly for "TRUE"
//   integers   decimal, '-' before negative values
//   f64        printf "%g" (six significant digits)
//   f32        printf "%.8f" (eight digits after the point)
// Numbers are read with the Conversion readers: leading blanks skipped,
// reading stops at the first byte that does not fit, no number gives 0.
#include "protocol/Message.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ElementCodec.h"
#include "share/Conversion.h"
#include "share/base64.h"


std::atomic<bool> LogAnalyzer{false};
std::atomic<bool> IntegrateReaderSkipsLimitedGroupCounter{false};

namespace {

constexpr int kElementNode = xercesc::DOMNode::ELEMENT_NODE;
constexpr int kTextNode = xercesc::DOMNode::TEXT_NODE;
constexpr int kCommentNode = xercesc::DOMNode::COMMENT_NODE;

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void badElement(std::string_view name) { printLine("bad element name -> " + std::string(name)); }

// The node's name upper-cased as GetNodeName gives it: in `key` where it is
// short ASCII, as the names of the envelope are, else in `other`.
std::string_view upperName(Message& dom, const MessageNode* node, protocol_codec::NameKey& key, std::string& other) {
    if (key.set(node->name)) return key.view();
    other = dom.GetNodeName(node);
    return other;
}

}  // namespace

Message::Message() : version(QUARVEL_PROTOCOL_VERSION) {}

Message::Message(MessageForm form_) : form(form_), version(QUARVEL_PROTOCOL_VERSION) {}

Message::Message(const bool& distributed) : version(QUARVEL_PROTOCOL_VERSION) {
    if (distributed) {
        version += QUARVEL_DISTRIBUTED_MARKER;
    }
}

int Message::ParseMessage(const char* text, std::string kind) {
    return parseText(text, text == nullptr ? 0 : std::strlen(text), false, std::move(kind));
}

int Message::ParseMessage(const char* text, size_t length, std::string kind) {
    return parseText(text, length, true, std::move(kind));
}

int Message::parseText(const char* text, size_t length, bool given, std::string kind) {
    parsed = false;
    if (taken_) {
        parameter = Cparameter_t();
        taken_ = false;
    }
    // A text in memory comes from a peer; a file is the operator's. A text
    // in the system's own form needs no parser (MessageTree.cpp).
    int rc = 0;
    if (kind != "XML_BUFFER") {
        rc = CallXercesXMLParser(text, std::move(kind));
        if (rc == 0) copyDocument();
    } else if (text == nullptr) {
        rc = -1;
    } else if (!scanPlain(text, length)) {
        // The one pass takes no NUL, so it read all of a given length; when
        // it did not, the text may end at an earlier NUL.
        bool plain = false;
        if (given) {
            const size_t measured = std::strlen(text);
            if (measured != length) {
                length = measured;
                plain = scanPlain(text, length);
            }
        }
        if (!plain) {
            rc = ParseClientBuffer(text, length);
            if (rc == 0) copyDocument();
        }
    }
    if (rc != 0) {
        clearNodes();
        printLine("DOM Parser Error!!");
        return rc;
    }
    MessageNode* document = document_;
    if (document == nullptr) {
        printLine("DOM Parser Error!!");
        return 1;
    }
    for (MessageNode* child = document->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        const int type = GetNodeType(child);
        if (type == kCommentNode) {
            continue;
        }
        protocol_codec::NameKey key;
        std::string other;
        const std::string_view name = upperName(*this, child, key, other);
        if (type == kElementNode && name == "MESSAGE") {
            const int r = processMessage(child);
            if (r != 0) {
                printLine(form == MessageForm::Log ? "LogMessage Parsing Error" : "Message Parsing Error");
                return r;
            }
        } else {
            badElement(name);
            return 1;
        }
    }
    parsed = true;
    return 0;
}

namespace {

// Hands every child but text and comment nodes to visit(child, is_element,
// upper-cased name) in document order; stops at the first non-zero result.
template <class Visit>
int eachChild(Message& dom, MessageNode* node, Visit visit) {
    for (MessageNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        const int type = dom.GetNodeType(child);
        if (type == kTextNode || type == kCommentNode) {
            continue;
        }
        protocol_codec::NameKey key;
        std::string other;
        const int r = visit(child, type == kElementNode, upperName(dom, child, key, other));
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

}  // namespace

int Message::processMessage(MessageNode* node) {
    return eachChild(*this, node, [this](MessageNode* child, bool element, std::string_view name) {
        if (element && name == "HEADER") {
            return processHeader(child);
        }
        if (element && name == "BODY") {
            return processBody(child) != 0 ? 1 : 0;
        }
        badElement(name);
        return 1;
    });
}

int Message::processHeader(MessageNode* node) {
    bool accepted = false;  // a distributed version ends the checks
    return eachChild(*this, node, [&](MessageNode* child, bool element, std::string_view name) {
        if (accepted) {
            return 0;
        }
        if (!element || name != "VERSION") {
            badElement(name);
            return 1;
        }
        MessageNode* text = child->getFirstChild();
        if (text == nullptr || GetNodeType(text) != kTextNode) {
            badElement("VERSION");
            return 1;
        }
        received_version = GetNodeValue(text);
        if (form == MessageForm::Protocol && (version.find(QUARVEL_DISTRIBUTED_MARKER) != std::string::npos ||
                                              received_version.find(QUARVEL_DISTRIBUTED_MARKER) != std::string::npos)) {
            accepted = true;
            return 0;
        }
        // Compatible when the characters from the second up to the last '.'
        // agree with those of our version: "3.1.x" and "4.1.x" are accepted,
        // "3.2.x" and "13.1.x" are not.
        const size_t last_dot = received_version.rfind('.');
        if (last_dot == std::string::npos) {
            printLine("Invalid Received Version Number : " + received_version);
            return 2;
        }
        const std::string own = QUARVEL_PROTOCOL_VERSION;
        if (received_version.compare(1, last_dot, own, 1, own.rfind('.')) != 0) {
            printLine("Received Version " + received_version + " is not compatible with " + own);
            return 2;
        }
        return 0;
    });
}

int Message::processBody(MessageNode* node) {
    bool seen_process = false;
    return eachChild(*this, node, [&](MessageNode* child, bool element, std::string_view name) {
        if (element && name == "PROCESS") {
            MessageNode* text = child->getFirstChild();
            if (text == nullptr) {
                printLine("Null Value Detect");
                return 1;
            }
            if (GetNodeType(text) != kTextNode) {
                printLine("Invalid Process Node Child ");
                return 1;
            }
            body.process = GetNodeValue(text);
            seen_process = true;
            return 0;
        }
        if (element && name == "OBJECT") {
            if (!seen_process) {
                printLine("Process is not exist  ");
                return 1;
            }
            return processParameter(child) != 0 ? 1 : 0;
        }
        badElement(name);
        return 1;
    });
}

int Message::GetParameter(Cparameter_t& record) {
    if (!parsed) {
        return 1;
    }
    record = parameter;
    return 0;
}

int Message::TakeParameter(Cparameter_t& record) {
    if (!parsed) {
        return 1;
    }
    // The record left behind is made fresh only when a parse reads into it
    // again: most Messages parse once.
    record = std::move(parameter);
    taken_ = true;
    parsed = false;
    return 0;
}

namespace {

// About the bytes the documents of an answer take on the wire: their texts
// Base64-encoded and the elements around them. Only sizes the text's first
// room; what is written is the same whatever it says.
size_t documentsRoom(const std::vector<Cdocument_t>& documents) {
    constexpr size_t kDocumentTags = 256, kSectionTags = 160, kListEntry = 48;
    size_t n = 0;
    for (const Cdocument_t& d : documents) {
        n += kDocumentTags + d.primary_key.size() / 3 * 4;
        for (const Csection_t& s : d.sections)
            n += kSectionTags + (s.section_name.size() + s.section_value.size() + s.index_type.size()) / 3 * 4 +
                 (s.offset_list.size() + s.length_list.size()) * kListEntry;
    }
    return n;
}

}  // namespace

int Message::AssembleMessage(const Cparameter_t& record) {
    const bool log = form == MessageForm::Log;
    // A page of documents is most of what an answer can carry.
    if (!record.documents.empty()) out.reserve(out.size() + 512 + documentsRoom(record.documents));
    out += log ? "<LogMessage>" : "<Message>";
    out += "<Header><Version>";
    appendUnchecked(log ? QUARVEL_PROTOCOL_VERSION : version);
    out += "</Version></Header><Body><Process>";
    appendUnchecked(body.process);
    out += "</Process><Object>";
    const int unknown = AssembleObjectRecursion(record);
    out += "</Object></Body>";
    out += log ? "</LogMessage>" : "</Message>";
    // The log's reader wants to know of a name it could not write; peers of
    // the wire form never did.
    return log ? unknown : 0;
}

int Message::GetOutdata(char*& text) {
    size_t length = 0;
    return GetOutdata(text, length);
}

int Message::GetOutdata(char*& text, size_t& length) {
    // A NUL noted after a clear of out may lie beyond what is left.
    length = std::min(first_nul_, out.size());
    first_nul_ = std::string::npos;
    text = out.release();
    return 0;
}

void Message::appendUnchecked(std::string_view piece) {
    if (first_nul_ == std::string::npos) {
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            first_nul_ = out.size() + static_cast<size_t>(static_cast<const char*>(nul) - piece.data());
        }
    }
    out += piece;
}

int Message::printTabstring(const std::string& text) {
    appendUnchecked(text);
    return 0;
}

namespace {

// Room for "<name>" and "</name>" around a body.
size_t tagsRoom(std::string_view name) { return 2 * name.size() + 5; }

char* putOpenTag(char* p, std::string_view name) {
    *p++ = '<';
    p = protocol_codec::PutNameBytes(p, name.data(), name.size());
    *p++ = '>';
    return p;
}

char* putCloseTag(char* p, std::string_view name) {
    *p++ = '<';
    *p++ = '/';
    p = protocol_codec::PutNameBytes(p, name.data(), name.size());
    *p++ = '>';
    return p;
}

// <name>body</name> appended to out with one growth of the text: `fill`
// writes the body at the pointer it gets (at most `room` bytes) and gives
// the end of what it wrote.
template <class Fill>
void appendAtom(MessageOutText& out, std::string_view name, size_t room, Fill fill) {
    char* p = putOpenTag(out.room(tagsRoom(name) + room), name);
    out.setEnd(putCloseTag(fill(p), name));
}

}  // namespace

void Message::openTag(std::string_view name) { out.setEnd(putOpenTag(out.room(name.size() + 2), name)); }

void Message::closeTag(std::string_view name) { out.setEnd(putCloseTag(out.room(name.size() + 3), name)); }

int Message::printAtom(std::string_view name, const std::string& value) {
    // Encoded in slices of whole 3-byte groups so that the helper's int
    // lengths stay small; a value of one slice goes out in one growth.
    constexpr size_t kSlice = 3u << 20;
    if (LogAnalyzer || form == MessageForm::Log) {
        openTag(name);
        appendUnchecked(value);
    } else if (value.size() <= kSlice) {
        const int n = static_cast<int>(value.size());
        // The encoder's NUL lands where the closing tag begins.
        appendAtom(out, name, static_cast<size_t>(ap_base64encode_len(n)),
                   [&](char* p) { return p + ap_base64encode(p, value.data(), n); });
        return 0;
    } else {
        openTag(name);
        for (size_t done = 0; done < value.size();) {
            const size_t n = std::min(value.size() - done, kSlice);
            char* p = out.room(static_cast<size_t>(ap_base64encode_len(static_cast<int>(n))));
            out.setEnd(p + ap_base64encode(p, value.data() + done, static_cast<int>(n)));
            done += n;
        }
    }
    closeTag(name);
    return 0;
}

int Message::printAtom(std::string_view name, const bool& value) {
    const std::string_view text = value ? "TRUE" : "FALSE";
    appendAtom(out, name, text.size(), [text](char* p) {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    });
    return 0;
}

namespace {

// Decimal, as printf "%d" writes it, between the tags.
template <class V>
void appendIntegerAtom(MessageOutText& out, std::string_view name, V value) {
    constexpr size_t kDigits = 24;  // any 64-bit value with its sign
    appendAtom(out, name, kDigits, [value](char* p) { return std::to_chars(p, p + kDigits, value).ptr; });
}

}  // namespace

// One writer per number type, all alike but for the form.
#define QUARVEL_NUMBER_PRINT(TYPE, APPEND)                               \
    int Message::printAtom(std::string_view name, const TYPE& value) { \
        openTag(name);                                                   \
        APPEND;                                                          \
        closeTag(name);                                                  \
        return 0;                                                        \
    }

// Integers go out with their tags in one growth of the text.
#define QUARVEL_INTEGER_PRINT(TYPE, VALUE)                               \
    int Message::printAtom(std::string_view name, const TYPE& value) { \
        appendIntegerAtom(out, name, VALUE);                             \
        return 0;                                                        \
    }

QUARVEL_INTEGER_PRINT(int64_t, value)
QUARVEL_INTEGER_PRINT(int32_t, value)
QUARVEL_INTEGER_PRINT(uint32_t, value)
QUARVEL_INTEGER_PRINT(int16_t, static_cast<int>(value))
QUARVEL_INTEGER_PRINT(uint64_t, value)

#undef QUARVEL_INTEGER_PRINT

// The Conversion writers append to a string; a number fits its inline room.
QUARVEL_NUMBER_PRINT(double, std::string text; Conversion::AppendDouble(text, value); out += text)
QUARVEL_NUMBER_PRINT(float, std::string text; Conversion::AppendFixed8(text, static_cast<double>(value)); out += text)

#undef QUARVEL_NUMBER_PRINT

int Message::processAtom(MessageNode* node, std::string& value) {
    const MessageNode* first = node == nullptr ? nullptr : node->getFirstChild();
    if (first == nullptr) return 1;
    // Decoded from the node's own text: values (document texts) are the
    // bulk of an answer, and a copy of each would cost as much again.
    ap_base64decode_string(value, first->value);
    return value.empty() ? 1 : 0;
}

int Message::processAtom(MessageNode* node, bool& value) {
    const MessageNode* first = node == nullptr ? nullptr : node->getFirstChild();
    if (first == nullptr) {
        return 1;
    }
    value = first->value == "TRUE";
    return 0;
}

// One reader per number type, all alike: an empty element leaves the target.
// The Conversion reader of the type (StrToInt and the others are it) reads
// the node's text where it stands.
#define QUARVEL_NUMBER_ATOM(TYPE, READ_AS)                                           \
    int Message::processAtom(MessageNode* node, TYPE& value) {                       \
        const MessageNode* first = node == nullptr ? nullptr : node->getFirstChild(); \
        if (first == nullptr) {                                                      \
            return 1;                                                                \
        }                                                                            \
        value = static_cast<TYPE>(Conversion::ReadNumber<READ_AS>(first->value));    \
        return 0;                                                                    \
    }

QUARVEL_NUMBER_ATOM(int64_t, long)
QUARVEL_NUMBER_ATOM(int32_t, int)
QUARVEL_NUMBER_ATOM(uint32_t, unsigned int)
QUARVEL_NUMBER_ATOM(int16_t, short)
QUARVEL_NUMBER_ATOM(double, double)
QUARVEL_NUMBER_ATOM(float, float)
QUARVEL_NUMBER_ATOM(uint64_t, unsigned long)

#undef QUARVEL_NUMBER_ATOM
