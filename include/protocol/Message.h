// One protocol message: parses a message text into its version, its request
// or answer name (body.process) and the parameter record, and assembles a
// name plus a record back into a message text.
//
// The text is one line of XML:
//   <Message><Header><Version>3.1.30</Version></Header>
//   <Body><Process>NAME</Process><Object>...parameter elements...</Object>
//   </Body></Message>
// with no blanks between tags and no attributes. Every text value travels
// Base64-encoded, so a message is plain ASCII; which elements a name
// carries is fixed per name (AssembleObjectRecursion). Element names are
// compared upper-cased on reading, so any letter case is accepted. A text
// in that form is read in one pass without the DOM parser; any other text
// is the parser's (MessageTree.cpp), and the readers walk the same nodes
// either way.
//
// A Message is made for one exchange and belongs to one thread. Texts handed
// out by GetOutdata are the caller's (free them). Diagnostics of the readers
// are printed on standard output; nothing throws. The codec's look-up tables
// are built once a process, at the first message that needs them or by
// PrepareCodecTables, and only read after; a server builds them before it
// forks its workers, so that no worker builds them again.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "share/QuarvelDomParser.h"

// The version every program of this release speaks.
inline constexpr const char* QUARVEL_PROTOCOL_VERSION = "3.1.30";
// Appended to the own version by programs of the distributed setting; a
// version carrying it is accepted whatever its number.
inline constexpr const char* QUARVEL_DISTRIBUTED_MARKER = "_DQUARVEL";

// The text being assembled. It grows geometrically without filling the
// room it takes (the writers fill it), and GetOutdata hands its malloc'd
// block to the caller instead of copying it. Owned by its Message.
class MessageOutText {
public:
    MessageOutText() = default;
    MessageOutText(const MessageOutText&) = delete;
    MessageOutText& operator=(const MessageOutText&) = delete;
    ~MessageOutText() { std::free(data_); }

    const char* data() const { return data_ != nullptr ? data_ : ""; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data(), size_}; }
    void clear() { size_ = 0; }
    operator std::string() const { return std::string(view()); }
    friend bool operator==(const MessageOutText& a, std::string_view b) { return a.view() == b; }

    // Room for n more bytes at the end, not filled: the caller writes them
    // and sets the size with setEnd. Throws std::bad_alloc as a string's
    // growth would.
    char* room(size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_ + size_;
    }
    void setEnd(const char* end) { size_ = static_cast<size_t>(end - data_); }
    // Room for at least n bytes in all, taken at once (a text known to be
    // large then grows by no copies of what is already written).
    void reserve(size_t n) {
        if (capacity_ < n) grow(n - size_);
    }
    MessageOutText& append(const char* text, size_t n) {
        if (n != 0) std::memcpy(room(n), text, n);
        size_ += n;
        return *this;
    }
    MessageOutText& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    // The NUL-terminated block, now the caller's (free it); the text is
    // empty after.
    char* release() {
        *room(1) = '\0';
        char* block = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

private:
    void grow(size_t n) {
        size_t want = capacity_ < 256 ? 256 : capacity_ * 2;
        if (want - size_ < n) want = size_ + n;
        char* p = static_cast<char*>(std::realloc(data_, want));
        if (p == nullptr) throw std::bad_alloc();
        data_ = p;
        capacity_ = want;
    }
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Set only by a program that prints messages for people: text atoms are then
// written plainly (no Base64, no XML escaping), for display only. Cleared
// again before anything is sent. Process-wide.
extern std::atomic<bool> LogAnalyzer;

// Set by the request-log analyser, the monitor and the import tool, whose
// reader of "Integrate" does not know "Limited_Group_Counter": the child is
// then skipped as unknown and limited_group_counter keeps its value.
// Process-wide, false at start.
extern std::atomic<bool> IntegrateReaderSkipsLimitedGroupCounter;

// What a Message reads and writes. Protocol: the wire form above. Log: the
// request log's codec, which reads the wire form with fewer elements (those
// it does not know are skipped as unknown) and judges every version by the
// number rule, and writes one readable line instead: root "LogMessage",
// version always QUARVEL_PROTOCOL_VERSION, text values plain, the log's own
// element list per name. Fixed for the life of the object.
enum class MessageForm { Protocol, Log };

// A node of a parsed message: what the readers look at of the XML
// document, with the DOM's type codes (1 element, 3 text, 8 comment, 9 the
// document, ...), the name as written and the value in UTF-8 (empty for an
// element). A node is valid until the Message's next parse or its end; its
// name and value view the text given to ParseMessage when that text was
// read in one pass (valid while the caller keeps the text), or strings the
// Message keeps when the DOM parser read it.
struct MessageNode {
    int type = 0;
    std::string_view name;
    std::string_view value;
    MessageNode* first = nullptr;  // first child
    MessageNode* next = nullptr;   // next sibling
    MessageNode* getFirstChild() const { return first; }
    MessageNode* getNextSibling() const { return next; }
};
static_assert(std::is_trivially_destructible_v<MessageNode>);

// The nodes of one parse, in blocks that never move (the nodes point at
// each other) and are kept for the next parse of the same Message: the
// first block inside the pool (a small message needs no other), the later
// ones taken as a parse needs them. A node is made only when it is added:
// a block's room is not filled beforehand. The pool is not moved (nor is
// its Message).
class MessageNodePool {
public:
    MessageNodePool() { clear(); }
    MessageNodePool(const MessageNodePool&) = delete;
    MessageNodePool& operator=(const MessageNodePool&) = delete;

    MessageNode* add() {
        if (next_ == end_) nextBlock();
        return new (next_++) MessageNode();
    }
    void clear() {
        used_ = 0;
        next_ = reinterpret_cast<MessageNode*>(first_);
        end_ = next_ + kFirstBlock;
    }

private:
    // MessageNode is trivially destructible: a block is given back as the
    // bytes it was taken as.
    struct Release {
        void operator()(MessageNode* p) const { ::operator delete(static_cast<void*>(p)); }
    };
    static constexpr size_t kFirstBlock = 64;
    // Twice the first block, doubling up to 1024 times it.
    static size_t blockSize(size_t index) { return 2 * kFirstBlock << (index < 10 ? index : 10); }
    // Out of line (MessageTree.cpp), so that add() stays small enough to
    // be inlined where a node is added per tag.
    void nextBlock();
    alignas(MessageNode) unsigned char first_[kFirstBlock * sizeof(MessageNode)];
    std::vector<std::unique_ptr<MessageNode, Release>> blocks_;
    size_t used_ = 0;  // blocks_ in use by this parse
    MessageNode* next_ = nullptr;
    MessageNode* end_ = nullptr;
};

struct body_t {
    std::string process;  // request or answer name
};

class Message : public QuarvelDomParser {
public:
    Message();
    // With the distributed flag the own version carries QUARVEL_DISTRIBUTED_MARKER.
    explicit Message(const bool& distributed);
    explicit Message(MessageForm form);

    // 0 parsed; 2 version refused; 1 bad envelope; the DOM parser's non-zero
    // code when the text is not well-formed. kind is "XML_BUFFER" (text is
    // the document, from a peer: a document type declaration is refused) or
    // "XML_FILE" (the operator's file). After a failure whatever was read stays
    // in parameter, received_version and body.
    int ParseMessage(const char* text, std::string kind);
    // As above for a buffer whose length the caller has (text[length] is a
    // NUL, as a received frame has it), which is then not measured again
    // when the text is read in one pass. The text still ends at its first
    // NUL: one before `length` gives what ParseMessage(text, kind) gives.
    int ParseMessage(const char* text, size_t length, std::string kind);
    // 0 and the parsed record assigned; 1 (argument untouched) when no
    // parse completed.
    int GetParameter(Cparameter_t& record);
    // As GetParameter, but the record is moved out, not copied (its texts
    // are most of a page answer): handed over once, a later Get or Take
    // gives 1.
    int TakeParameter(Cparameter_t& record);
    // Appends the whole message for body.process and the record to out; 0
    // (in the log form 1 when the name is not one it writes: the envelope
    // is then written with an empty Object).
    int AssembleMessage(const Cparameter_t& record);
    // A malloc'd, NUL-terminated copy of the assembled text; out is emptied.
    int GetOutdata(char*& text);
    // As above, and `length` is strlen(text): the text's bytes up to its
    // first NUL (a name or a log form's value may bring one), known without
    // reading the text again.
    int GetOutdata(char*& text, size_t& length);
    int printTabstring(const std::string& text);

    // Builds every look-up table of the codec now (any thread may call it,
    // and as often as it likes).
    static void PrepareCodecTables();

    int processMessage(MessageNode* node);
    int processHeader(MessageNode* node);
    int processBody(MessageNode* node);
    // Reads the children of <Object> into parameter: 0, or 1 at a child
    // that is not an element.
    int processParameter(MessageNode* node);
    // Writes the elements body.process carries; 1 (nothing written) for a
    // name the protocol does not know.
    int AssembleObjectRecursion(const Cparameter_t& record);

    // "<name>" and "</name>" appended to out.
    void openTag(std::string_view name);
    void closeTag(std::string_view name);
    // Atoms: <name>value</name>.
    int printAtom(std::string_view name, const std::string& value);
    int printAtom(std::string_view name, const bool& value);
    int printAtom(std::string_view name, const int64_t& value);
    int printAtom(std::string_view name, const int32_t& value);
    int printAtom(std::string_view name, const uint32_t& value);
    int printAtom(std::string_view name, const int16_t& value);
    int printAtom(std::string_view name, const double& value);
    int printAtom(std::string_view name, const float& value);
    int printAtom(std::string_view name, const uint64_t& value);
    // 1 with the target unchanged for an empty element; a text atom also
    // gives 1 when it decodes to nothing; else 0.
    int processAtom(MessageNode* node, std::string& value);
    int processAtom(MessageNode* node, bool& value);
    int processAtom(MessageNode* node, int64_t& value);
    int processAtom(MessageNode* node, int32_t& value);
    int processAtom(MessageNode* node, uint32_t& value);
    int processAtom(MessageNode* node, int16_t& value);
    int processAtom(MessageNode* node, double& value);
    int processAtom(MessageNode* node, float& value);
    int processAtom(MessageNode* node, uint64_t& value);

    // Element writers and readers of the object classes. Readers skip
    // unknown children after a diagnostic line and give 0, but for the two
    // schema readers (1 at a non-element child).
    int printSection(const Csection_t& section, const std::string& element);
    int printDocument(const Cdocument_t& document);
    int printDocumentGroup(const Cdocument_group_t& group);
    int printXMLSystemSection(const CXML_system_section_t& system_section);
    int printXMLNode(const CXML_node_t& node);
    int printXMLPivotNode(const CXML_node_t& node);
    int printKnowledgeDocument(const Cknowledge_document_t& document);
    int printKeywordWeight(const Ckeyword_weight_t& keyword_weight);
    int printDisplay(const Cdisplay_t& display);
    int printIntegrate(const Cintegrate_retrieve_t& integrate);
    int printSequence(const Csequence_t& sequence);
    int printSequenceGroup(const Csequence_group_t& group);
    int printTableInfo(const Ctable_info_t& table);
    int printBasicSection(const Cbasic_section_t& section);
    int printVirtualSection(const Cvirtual_section_t& section);
    int printUnionSection(const Cunion_section_t& section);
    int printPrimarySection(const Cprimary_section_t& section);
    int printSchemaInfo(const Cschema_info_t& schema);

    int processSection(MessageNode* node, Csection_t& section);
    int processDocument(MessageNode* node, Cdocument_t& document);
    int processDocumentGroup(MessageNode* node, Cdocument_group_t& group);
    int processXMLSystemSection(MessageNode* node, CXML_system_section_t& system_section);
    int processXMLNode(MessageNode* node, CXML_node_t& xml_node);
    int processKnowledgeDocument(MessageNode* node, Cknowledge_document_t& document);
    int processKeywordWeight(MessageNode* node, Ckeyword_weight_t& keyword_weight);
    int processDisplay(MessageNode* node, Cdisplay_t& display);
    int processIntegrate(MessageNode* node, Cintegrate_retrieve_t& integrate);
    int processSequence(MessageNode* node, Csequence_t& sequence);
    int processSequenceGroup(MessageNode* node, Csequence_group_t& group);
    int processTableInfo(MessageNode* node, Ctable_info_t& table);
    int processBasicSection(MessageNode* node, Cbasic_section_t& section);
    int processVirtualSection(MessageNode* node, Cvirtual_section_t& section);
    int processUnionSection(MessageNode* node, Cunion_section_t& section);
    int processPrimarySection(MessageNode* node, Cprimary_section_t& section);
    int processSchemaInfo(MessageNode* node, Cschema_info_t& schema);

    // The parsed document (nullptr before a parse succeeded); see MessageNode
    // for how long its texts live.
    MessageNode* Document() { return document_; }
    using QuarvelDomParser::GetNodeName;
    using QuarvelDomParser::GetNodeType;
    using QuarvelDomParser::GetNodeValue;
    // As the parser's: the type code, the upper-cased name, the value.
    int GetNodeType(const MessageNode* node) { return node ? node->type : 0; }
    std::string GetNodeName(const MessageNode* node);
    std::string GetNodeValue(const MessageNode* node) { return node ? std::string(node->value) : std::string(); }

    const MessageForm form = MessageForm::Protocol;
    Cparameter_t parameter;
    bool parsed = false;
    std::string version;
    MessageOutText out;
    std::string received_version;
    body_t body;

private:
    // Builds the nodes of a text in the form this system writes (see
    // MessageTree.cpp); false, with nothing built, for any other text.
    bool scanPlain(const char* text, size_t length);
    // ParseMessage of a text of that length; `given` when the length is
    // the caller's (measured again where the text may end earlier).
    int parseText(const char* text, size_t length, bool given, std::string kind);
    // The nodes of the document the DOM parser has built.
    void copyDocument();
    MessageNode* addNode(int type, MessageNode* parent, MessageNode*& last);
    // Drops the nodes and the texts they view.
    void clearNodes();
    // Appends a piece whose bytes no writer chose (a name, the version, a
    // log form's value) and notes where a NUL in it cuts the text.
    void appendUnchecked(std::string_view piece);
    // The offset in out of the first NUL a piece brought; npos for none.
    size_t first_nul_ = std::string::npos;
    MessageNodePool nodes_;
    // The parser's names and values in UTF-8, which its nodes view: a list
    // keeps each string where it is and takes no memory while empty, as it
    // stays for a text read in one pass.
    std::forward_list<std::string> converted_;
    MessageNode* document_ = nullptr;
    // parameter was moved out by TakeParameter.
    bool taken_ = false;
};
