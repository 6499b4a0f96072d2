// DOM wrapper over Xerces-C.
#include "share/QuarvelDomParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "share/diagnostics.h"
#include "share/file_util.h"
#include "share/string_util.h"

using namespace xercesc;

namespace {

// Expansions of declared entities allowed per parse; a document past it is
// refused (the billion-laughs attack).
constexpr XMLSize_t kEntityExpansionLimit = 100000;

// Bytes that entity expansions may add to a text with a document type. Each
// expansion adds at most its entity's value, and no value is longer than
// the longest literal written in the declarations (an internal subset
// allows no parameter entity inside a declaration), so the count of
// expansions is cut to this budget over that length.
constexpr size_t kEntityExpansionBytes = size_t(16) << 20;

std::mutex gInitMutex;
bool gInitialized = false;

}  // namespace

int QuarvelDomParser::InitializeLibrary(std::string& errmsg) {
    std::lock_guard<std::mutex> lock(gInitMutex);
    if (gInitialized) return 0;
    try {
        XMLPlatformUtils::Initialize();
    } catch (const XMLException& e) {
        errmsg = "Error during Xerces-c Initialization.\n  Exception message:" + quarvel_xml_to_utf8(e.getMessage());
        return -1;
    } catch (...) {
        errmsg = "Error during Xerces-c Initialization.\n  Exception message:";
        return -1;
    }
    gInitialized = true;
    return 0;
}

namespace {

// A parser with its error reporter and security manager: what a wrapper
// needs to parse. Creating a parser costs more than parsing a short
// message, so a wrapper that goes away leaves its set, documents released,
// to the next wrapper of the same thread.
struct ParserSet {
    XercesDOMParser* parser = nullptr;
    DOMTreeErrorReporter* reporter = nullptr;
    SecurityManager* security = nullptr;
    bool wellFormedScanner = false;
};

void destroySet(ParserSet& set) {
    // The parser goes first: it refers to the reporter and security manager.
    delete set.parser;
    delete set.reporter;
    delete set.security;
    set = ParserSet{};
}

// Sets kept per thread; more idle ones are destroyed.
constexpr size_t kIdleSetsPerThread = 4;

struct IdleSets {
    ParserSet sets[kIdleSetsPerThread];
    size_t count = 0;
    ~IdleSets();
};

// Trivially destructible, so it can still be read by wrappers destroyed
// after the thread's own idle list (static wrappers of the main thread).
thread_local bool tIdleSetsGone = false;
thread_local IdleSets tIdleSets;

IdleSets::~IdleSets() {
    tIdleSetsGone = true;
    for (size_t i = 0; i < count; ++i) destroySet(sets[i]);
    count = 0;
}

// The parser's settings. Outside files and messages are untrusted: no
// validation, no external DTD or entity is ever opened, entity expansion is
// bounded. They belong to the parser's scanner, so they are applied again
// whenever the scanner is replaced.
void applySettings(XercesDOMParser& p, SecurityManager* security, DOMTreeErrorReporter* reporter) {
    p.setValidationScheme(XercesDOMParser::Val_Never);
    p.setLoadExternalDTD(false);
    p.setDisableDefaultEntityResolution(true);
    security->setEntityExpansionLimit(kEntityExpansionLimit);
    p.setSecurityManager(security);
    p.setErrorHandler(reporter);
}

// Applied to every set handed to a wrapper, new or reused, so that a set
// always comes out as a new one would.
void configure(ParserSet& set) {
    set.reporter->resetErrors();
    set.reporter->m_errText.clear();
    applySettings(*set.parser, set.security, set.reporter);
}

// A configured set: an idle one of this thread or a new one. Throws when
// the parser library cannot create one.
ParserSet takeSet() {
    ParserSet set;
    if (!tIdleSetsGone && tIdleSets.count > 0) {
        set = tIdleSets.sets[--tIdleSets.count];
    } else {
        try {
            set.parser = new XercesDOMParser();
            set.security = new SecurityManager();
            set.reporter = new DOMTreeErrorReporter();
        } catch (...) {
            destroySet(set);
            throw;
        }
    }
    configure(set);
    return set;
}

// Releases the set's documents and keeps it for the thread's next wrapper.
void giveBack(ParserSet set) {
    if (!set.parser) {
        destroySet(set);
        return;
    }
    try {
        set.parser->resetDocumentPool();
    } catch (...) {
        destroySet(set);
        return;
    }
    if (tIdleSetsGone || tIdleSets.count == kIdleSetsPerThread) {
        destroySet(set);
        return;
    }
    tIdleSets.sets[tIdleSets.count++] = set;
}

}  // namespace

QuarvelDomParser::QuarvelDomParser()
    : isParserCreated(false),
      errReporter(nullptr),
      parser(nullptr),
      securityManager(nullptr),
      wellFormedScanner(false) {
    if (InitializeLibrary(m_errmsg) != 0) {
        DiagnoseLine(DiagStream::Err, m_errmsg);
        return;
    }
    try {
        const ParserSet set = takeSet();
        parser = set.parser;
        errReporter = set.reporter;
        securityManager = set.security;
        wellFormedScanner = set.wellFormedScanner;
        isParserCreated = true;
    } catch (...) {
        m_errmsg = "An error occurred during parsing";
    }
}

void QuarvelDomParser::release() {
    ParserSet set;
    set.parser = isParserCreated ? parser : nullptr;
    set.reporter = errReporter;
    set.security = securityManager;
    set.wellFormedScanner = wellFormedScanner;
    if (set.parser && set.reporter && set.security) {
        giveBack(set);
    } else {
        destroySet(set);
    }
    parser = nullptr;
    isParserCreated = false;
    errReporter = nullptr;
    securityManager = nullptr;
    wellFormedScanner = false;
}

QuarvelDomParser::~QuarvelDomParser() { release(); }

QuarvelDomParser::QuarvelDomParser(QuarvelDomParser&& other) noexcept
    : isParserCreated(other.isParserCreated),
      errReporter(other.errReporter),
      parser(other.parser),
      m_errmsg(std::move(other.m_errmsg)),
      securityManager(other.securityManager),
      wellFormedScanner(other.wellFormedScanner) {
    other.isParserCreated = false;
    other.errReporter = nullptr;
    other.parser = nullptr;
    other.securityManager = nullptr;
}

QuarvelDomParser& QuarvelDomParser::operator=(QuarvelDomParser&& other) noexcept {
    if (this == &other) return *this;
    release();
    isParserCreated = other.isParserCreated;
    errReporter = other.errReporter;
    parser = other.parser;
    m_errmsg = std::move(other.m_errmsg);
    securityManager = other.securityManager;
    wellFormedScanner = other.wellFormedScanner;
    other.isParserCreated = false;
    other.errReporter = nullptr;
    other.parser = nullptr;
    other.securityManager = nullptr;
    return *this;
}

int QuarvelDomParser::finishParse(bool failedByException) {
    if (errReporter && errReporter->m_sawErrors) {
        m_errmsg = errReporter->m_errText;
        return -2;
    }
    if (failedByException) {
        m_errmsg = "An error occurred during parsing";
        return -1;
    }
    return 0;
}

namespace {

// Runs one parse; reports exceptions on standard error. True when an
// exception ended it.
template <typename Parse>
bool runParse(std::string_view sourceText, Parse&& parse) {
    try {
        parse();
    } catch (const OutOfMemoryException&) {
        DiagnoseLine(DiagStream::Err, "An error occurred during parsing\n   Message: Out of memory");
        return true;
    } catch (const XMLException& e) {
        DiagnoseLine(DiagStream::Err,
                     "An error occurred during parsing\n   Message: " + quarvel_xml_to_utf8(e.getMessage()));
        return true;
    } catch (const DOMException& e) {
        DiagnoseLine(DiagStream::Err, "\nDOM Error during parsing: '" + std::string(sourceText) + "'\n" +
                                          "DOMException code is:  " + std::to_string(e.code));
        if (e.getMessage()) DiagnoseLine(DiagStream::Err, "Message is: " + quarvel_xml_to_utf8(e.getMessage()));
        return true;
    } catch (...) {
        DiagnoseLine(DiagStream::Err, "An error occurred during parsing\n ");
        return true;
    }
    return false;
}

}  // namespace

int QuarvelDomParser::CallXercesXMLParser(const char* source, std::string srcType) {
    if (srcType != "XML_FILE" && srcType != "XML_BUFFER") {
        DiagnoseLine(DiagStream::Err, "srcType is not correct\n");
        return 1;
    }
    if (!source) return -1;
    if (srcType == "XML_BUFFER") return ParseBuffer(source, strlen(source));
    return CallXercesXMLParser(std::string(source));
}

int QuarvelDomParser::CallXercesXMLParser(const std::string& path) {
    if (!IsReady()) {
        if (m_errmsg.empty()) m_errmsg = "An error occurred during parsing";
        return -1;
    }
    // The file is read here and parsed from memory: the parser library would
    // turn the path into a file name through the process locale.
    std::string text;
    if (FileUtil().ReadFile2(path, text) != 0) {
        errReporter->resetErrors();
        DiagnoseLine(
            DiagStream::Err,
            "An error occurred during parsing\n   Message: unable to open primary document entity '" + path + "'");
        return finishParse(true);
    }
    return parseBytes(text.data(), text.size(), path, false);
}

int QuarvelDomParser::ParseBuffer(const char* text, size_t length) { return parseText(text, length, false); }

int QuarvelDomParser::ParseClientBuffer(const char* text, size_t length) { return parseText(text, length, true); }

int QuarvelDomParser::parseText(const char* text, size_t length, bool fromClient) {
    if (!IsReady()) {
        if (m_errmsg.empty()) m_errmsg = "An error occurred during parsing";
        return -1;
    }
    return parseBytes(text, length, std::string_view(text, length), fromClient);
}

namespace {

// A text that begins with an element and holds no "<!" (so no document
// type declaration, comment or CDATA section) and no XML declaration: it is
// read as UTF-8 and nothing in it refers to a DTD. For such a text the
// well-formedness scanner builds the same document, and refuses a broken
// one with the same error, as the full scanner, without making and
// dropping an element declaration for every element name in every parse.
// Messages are such texts.
bool withoutDeclarations(const char* text, size_t length) {
    if (length < 2 || text[0] != '<' || text[1] == '?' || text[1] == '\0') return false;
    return memmem(text, length, "<!", 2) == nullptr;
}

}  // namespace

namespace {

// What the screen of a text finds before it is parsed.
struct Screen {
    bool documentType = false;
    bool tooManyAttributes = false;
    size_t longestEntityValue = 0;  // of the entity declarations' literals
};

// Length of the quoted literal that follows `at` in a declaration (the
// rest of the text when it is not closed), 0 when there is none.
size_t literalLength(const char* text, size_t length, size_t at) {
    for (; at < length && text[at] != '>'; ++at) {
        if (text[at] != '"' && text[at] != '\'') continue;
        const void* close = memchr(text + at + 1, text[at], length - at - 1);
        return close ? static_cast<size_t>(static_cast<const char*>(close) - text) - at - 1 : length - at;
    }
    return 0;
}

// Bytes from `at` up to and including the end marker, or the end of text.
size_t skipPast(const char* text, size_t length, size_t at, const char* marker) {
    const size_t n = strlen(marker);
    const void* found = at < length ? memmem(text + at, length - at, marker, n) : nullptr;
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text) + n : length;
}

// Up to the first '>' outside quotes, counting the '=' outside quotes (the
// attributes of a start tag). Stops counting past `limit`.
size_t skipTag(const char* text, size_t length, size_t at, size_t limit, size_t& equals) {
    equals = 0;
    char quote = 0;
    for (; at < length; ++at) {
        const char c = text[at];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            if (++equals > limit) return at;
        } else if (c == '>') {
            return at + 1;
        }
    }
    return length;
}

// One pass over the text, linear in its length, so that refused texts cost
// no parse: declarations, comments, CDATA sections and processing
// instructions are stepped over, start tags have their attributes counted.
Screen screen(const char* text, size_t length) {
    Screen s;
    size_t at = 0;
    while (at < length) {
        const void* lt = memchr(text + at, '<', length - at);
        if (!lt) break;
        at = static_cast<size_t>(static_cast<const char*>(lt) - text) + 1;
        const std::string_view rest(text + at, length - at);
        size_t equals = 0;
        if (rest.substr(0, 3) == "!--") {
            at = skipPast(text, length, at + 3, "-->");
        } else if (rest.substr(0, 8) == "![CDATA[") {
            at = skipPast(text, length, at + 8, "]]>");
        } else if (!rest.empty() && rest[0] == '?') {
            at = skipPast(text, length, at + 1, "?>");
        } else if (rest.substr(0, 8) == "!DOCTYPE") {
            // The declarations of its internal subset are read one by one.
            s.documentType = true;
            at += 8;
        } else if (!rest.empty() && rest[0] == '!') {
            if (rest.substr(0, 7) == "!ENTITY")
                s.longestEntityValue = std::max(s.longestEntityValue, literalLength(text, length, at + 7));
            at = skipTag(text, length, at + 1, SIZE_MAX, equals);
        } else {
            at = skipTag(text, length, at, QuarvelDomParser::kMaxAttributesPerElement, equals);
            if (equals > QuarvelDomParser::kMaxAttributesPerElement) {
                s.tooManyAttributes = true;
                break;
            }
        }
    }
    return s;
}

}  // namespace

int QuarvelDomParser::parseBytes(const char* text, size_t length, std::string_view shownSource, bool fromClient) {
    errReporter->resetErrors();
    const Screen found = screen(text, length);
    std::string refusal;
    if (fromClient && found.documentType) refusal = "Document type declarations are not accepted in this text";
    if (found.tooManyAttributes)
        refusal = "An element has more than " + std::to_string(kMaxAttributesPerElement) + " attributes";
    if (!refusal.empty()) {
        // As after any failed parse, the previous document is gone.
        const bool failed = runParse(shownSource, [&] { parser->resetDocumentPool(); });
        m_errmsg = refusal;
        return failed ? -1 : -2;
    }
    // A text with declarations may expand them only within the byte budget.
    XMLSize_t expansions = kEntityExpansionLimit;
    if (found.longestEntityValue > 0)
        expansions = std::clamp<XMLSize_t>(kEntityExpansionBytes / found.longestEntityValue, 1, kEntityExpansionLimit);
    const bool failed = runParse(shownSource, [&] {
        // The previous document goes now, not with the wrapper: a wrapper
        // that parses many texts holds one document at a time.
        parser->resetDocumentPool();
        const bool wellFormed = withoutDeclarations(text, length);
        if (wellFormed != wellFormedScanner) {
            // Rare: a thread's parsers settle on the kind of text it reads.
            parser->useScanner(wellFormed ? XMLUni::fgWFXMLScanner : XMLUni::fgIGXMLScanner);
            wellFormedScanner = wellFormed;
            applySettings(*parser, securityManager, errReporter);
        }
        securityManager->setEntityExpansionLimit(expansions);
        parser->setSecurityManager(securityManager);  // takes the limit, counts from 0
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), length, "QuarvelFakeSystem", false);
        parser->parse(source);
    });
    return finishParse(failed);
}

DOMDocument* QuarvelDomParser::GetDocument() { return IsReady() ? parser->getDocument() : nullptr; }

std::string QuarvelDomParser::GetNodeName(const DOMNode* node) {
    if (!node) return std::string();
    std::string name = quarvel_xml_to_utf8(node->getNodeName());
    StringUtil::ToUpperCase(name);
    return name;
}

int QuarvelDomParser::GetNodeType(const DOMNode* node) { return node ? static_cast<int>(node->getNodeType()) : 0; }

std::string QuarvelDomParser::GetNodeValue(const DOMNode* node) {
    if (!node) return std::string();
    return quarvel_xml_to_utf8(node->getNodeValue());
}

std::string QuarvelDomParser::GetNodeValue(const DOMNode* node, std::string /*encoding*/) {
    // Values are handed out whole in UTF-8 whatever the encoding name: a
    // value that is stored or sent must not lose its tail.
    return GetNodeValue(node);
}

int QuarvelDomParser::GetAttributes(const DOMNode* node, DUAttribute& bag) {
    bag.clear();
    const DOMNamedNodeMap* map = node ? node->getAttributes() : nullptr;
    if (!map) return -1;
    for (XMLSize_t i = 0; i < map->getLength(); ++i) {
        const DOMNode* attr = map->item(i);
        bag.add(GetNodeName(attr), GetNodeValue(attr));
    }
    return 0;
}

int QuarvelDomParser::GetAttributes(const DOMNode* node, DUAttribute& bag, const std::string&) {
    return GetAttributes(node, bag);
}

int QuarvelDomParser::GetNodewithName(const DOMNode* node, std::string name, DOMNode*& child) {
    if (!node) return 1;
    for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling()) {
        if (GetNodeName(c) == name) {
            child = c;
            return 0;
        }
    }
    return 1;
}
