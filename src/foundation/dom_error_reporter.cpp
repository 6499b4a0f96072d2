// Parser error handler and UTF-8 transcoding of parser strings.
#include "share/QuarvelDomErr.h"

std::string quarvel_xml_to_utf8(const XMLCh* text)
{
    // Explicit UTF-16 -> UTF-8, independent of the process locale and of the
    // parser library's local code page. A lone surrogate becomes '?'.
    std::string out;
    if (!text) return out;
    for (const XMLCh* p = text; *p; ++p) {
        unsigned long c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

StrX::StrX(const XMLCh* toTranscode) : fLocalForm(quarvel_xml_to_utf8(toTranscode)) {}

StrX::~StrX() = default;

DOMTreeErrorReporter::DOMTreeErrorReporter() : m_sawErrors(false) {}

DOMTreeErrorReporter::~DOMTreeErrorReporter() = default;

void DOMTreeErrorReporter::warning(const xercesc::SAXParseException&) {}

void DOMTreeErrorReporter::error(const xercesc::SAXParseException& e)
{
    m_sawErrors = true;
    m_errText = "Fatal Error at line " + std::to_string(e.getLineNumber()) + ", column " +
                std::to_string(e.getColumnNumber()) + ", Message: " +
                quarvel_xml_to_utf8(e.getMessage());
}

void DOMTreeErrorReporter::fatalError(const xercesc::SAXParseException& e)
{
    error(e);
}

void DOMTreeErrorReporter::resetErrors()
{
    m_sawErrors = false;
}
