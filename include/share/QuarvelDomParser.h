// The one XML DOM entry point of the system: parses a file or a text held
// in memory with Xerces-C and hands out names (upper-cased), types, values
// and attributes as UTF-8 std::string.
//
// The parser never validates and never reads outside the text: external
// DTDs and entities are not loaded, and entity expansion is limited. All
// transcoding is UTF-8, whatever the process locale.
//
// Texts from clients (messages, schema command texts) go through
// ParseClientBuffer, which refuses a document type declaration: its internal
// entities could make a short text expand to gigabytes. Every parse refuses
// an element with more than kMaxAttributesPerElement attributes (the
// parser's cost grows with the square of their number). Both refusals come
// from one linear pass before the parse does any work. In the texts that may
// declare entities (an operator's files), the number of expansions is cut
// so that they add at most 16 MB, whatever the size of the entities.
//
// Ownership: the document (GetDocument) belongs to the wrapper and lives
// until the next parse or the wrapper's destruction. A wrapper may be moved,
// not copied. The parser library is initialised once per process on first
// use (thread-safe); a wrapper is used by one thread at a time. Parsers are
// costly to make: a destroyed wrapper leaves its parser, documents released
// and settings restored, to the next wrapper made on the same thread.
#pragma once

#include <string>
#include <string_view>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "share/QuarvelDomAttr.h"
#include "share/QuarvelDomErr.h"

class QuarvelDomParser {
public:
    // Initialises the parser library and creates the parser. When the
    // library cannot be initialised the wrapper is not ready (IsReady false,
    // m_errmsg set) and every parse returns -1.
    QuarvelDomParser();
    ~QuarvelDomParser();

    QuarvelDomParser(const QuarvelDomParser&) = delete;
    QuarvelDomParser& operator=(const QuarvelDomParser&) = delete;
    // The source gives up its parser and is left without one.
    QuarvelDomParser(QuarvelDomParser&& other) noexcept;
    QuarvelDomParser& operator=(QuarvelDomParser&& other) noexcept;

    bool IsReady() const { return isParserCreated && parser != nullptr; }

    // Far above any message or schema element of the system.
    static constexpr size_t kMaxAttributesPerElement = 1000;

    // Initialises the parser library once per process (thread-safe; never
    // terminated, so documents and other users of the library stay valid).
    // 0, or -1 with the library's message in errmsg. Code that uses the
    // library directly (DOM writers) calls this first.
    static int InitializeLibrary(std::string& errmsg);

    // srcType "XML_FILE" (source is a path) or "XML_BUFFER" (source is the
    // text, up to its first NUL). 0 parsed; -2 parse errors (m_errmsg holds
    // "Fatal Error at line ..."); -1 exception or no parser; 1 unknown type.
    int CallXercesXMLParser(const char* source, std::string srcType);
    // Parses a file.
    int CallXercesXMLParser(const std::string& path);
    // Parses a text of the given length (as XML_BUFFER, without stopping
    // at a NUL byte).
    int ParseBuffer(const char* text, size_t length);
    // Parses a text from a client as ParseBuffer does, refusing (-2, with
    // m_errmsg) a text that carries a document type declaration.
    int ParseClientBuffer(const char* text, size_t length);

    xercesc::DOMDocument* GetDocument();

    // Node name in UTF-8, upper-cased (#text becomes #TEXT).
    std::string GetNodeName(const xercesc::DOMNode* node);
    // DOM node type code (1 element, 3 text, 9 document, ...); 0 for null.
    int GetNodeType(const xercesc::DOMNode* node);
    // Node value in UTF-8, whole; empty for null or no value.
    std::string GetNodeValue(const xercesc::DOMNode* node);
    // Same text for every encoding name: values always come whole in UTF-8.
    std::string GetNodeValue(const xercesc::DOMNode* node, std::string encoding);

    // Clears the bag and fills it with the element's attributes (names
    // upper-cased); -1 when the node has no attribute map.
    int GetAttributes(const xercesc::DOMNode* node, DUAttribute& bag);
    int GetAttributes(const xercesc::DOMNode* node, DUAttribute& bag, const std::string& encoding);

    // First child whose upper-cased name equals name byte for byte: 0 and
    // the child; 1 when none (child untouched). name is not upper-cased.
    int GetNodewithName(const xercesc::DOMNode* node, std::string name, xercesc::DOMNode*& child);

    bool isParserCreated;
    DOMTreeErrorReporter* errReporter;
    xercesc::XercesDOMParser* parser;
    std::string m_errmsg;

private:
    int parseText(const char* text, size_t length, bool fromClient);
    int parseBytes(const char* text, size_t length, std::string_view shownSource, bool fromClient);
    int finishParse(bool failedByException);
    void release();

    xercesc::SecurityManager* securityManager;
    // The parser runs the well-formedness scanner (see parseBytes).
    bool wellFormedScanner;
};
