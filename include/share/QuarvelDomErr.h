// The DOM parser's error handler, which keeps the last error of a parse as
// one message text, and StrX, the UTF-8 form of a parser string for
// printing. Each object belongs to one parser or caller; no shared state.
#pragma once

#include <string>

#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLString.hpp>

class DOMTreeErrorReporter : public xercesc::ErrorHandler {
public:
    DOMTreeErrorReporter();
    ~DOMTreeErrorReporter() override;

    // Ignored.
    void warning(const xercesc::SAXParseException& e) override;
    // Both set the flag and replace the text by
    // "Fatal Error at line <l>, column <c>, Message: <message>".
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    // Clears the flag, keeps the text.
    void resetErrors() override;

    bool getSawErrors() const { return m_sawErrors; }

    bool m_sawErrors;
    std::string m_errText;
};

// Holds the UTF-8 form of a parser (UTF-16) string.
class StrX {
public:
    explicit StrX(const XMLCh* toTranscode);
    ~StrX();
    StrX(const StrX&) = delete;
    StrX& operator=(const StrX&) = delete;

    const char* localForm() const { return fLocalForm.c_str(); }

private:
    std::string fLocalForm;
};

// UTF-8 text of a parser string (empty for null); never uses the process
// locale.
std::string quarvel_xml_to_utf8(const XMLCh* text);
