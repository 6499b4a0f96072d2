// Parser error handler and UTF-8 transcoding of parser strings.
#include "share/QuarvelDomErr.h"

namespace {

// UTF-8 length of the code point starting at p; step is the number of
// parser units it takes. A lone surrogate is one byte ('?').
inline size_t utf8Length(const XMLCh* p, size_t& step) {
    const unsigned c = *p;
    step = 1;
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        step = 2;
        return 4;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 1;
    return 3;
}

}  // namespace

std::string quarvel_xml_to_utf8(const XMLCh* text) {
    // Explicit UTF-16 -> UTF-8, independent of the process locale and of the
    // parser library's local code page. A lone surrogate becomes '?'. The
    // length is counted first so that the text is written in one piece.
    std::string out;
    if (!text) return out;
    size_t length = 0;
    size_t step = 1;
    for (const XMLCh* p = text; *p; p += step) length += utf8Length(p, step);
    out.resize(length);
    char* o = out.data();
    for (const XMLCh* p = text; *p; p += step) {
        unsigned long c = *p;
        switch (utf8Length(p, step)) {
            case 1: *o++ = c < 0x80 ? static_cast<char>(c) : '?'; break;
            case 2:
                *o++ = static_cast<char>(0xC0 | (c >> 6));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
                break;
            case 3:
                *o++ = static_cast<char>(0xE0 | (c >> 12));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
                break;
            default:
                c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
                *o++ = static_cast<char>(0xF0 | (c >> 18));
                *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
                break;
        }
    }
    return out;
}

StrX::StrX(const XMLCh* toTranscode) : fLocalForm(quarvel_xml_to_utf8(toTranscode)) {}

StrX::~StrX() = default;

DOMTreeErrorReporter::DOMTreeErrorReporter() : m_sawErrors(false) {}

DOMTreeErrorReporter::~DOMTreeErrorReporter() = default;

void DOMTreeErrorReporter::warning(const xercesc::SAXParseException&) {}

void DOMTreeErrorReporter::error(const xercesc::SAXParseException& e) {
    m_sawErrors = true;
    m_errText = "Fatal Error at line " + std::to_string(e.getLineNumber()) + ", column " +
                std::to_string(e.getColumnNumber()) + ", Message: " + quarvel_xml_to_utf8(e.getMessage());
}

void DOMTreeErrorReporter::fatalError(const xercesc::SAXParseException& e) { error(e); }

void DOMTreeErrorReporter::resetErrors() { m_sawErrors = false; }
