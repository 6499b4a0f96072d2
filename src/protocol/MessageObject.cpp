// Element codec of the object classes: the element of each class and its
// children in written order. Every child is written (lists once per entry,
// none for an empty list); on reading, children are matched by their
// upper-cased name in any order, a repeated single child overwrites, a
// repeated list child appends, and an unknown child is skipped after the
// class's diagnostic line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ElementCodec.h"
#include "share/string_util.h"

namespace protocol_codec {

// Turns the protocol's object classes into XML elements and back, driven by one table of children
// for each class. The print methods go through WriteElement to writeObject, which walks the table
// in order. The process methods go through ReadElement to readObject, which walks the child nodes
// and looks up their names in the same table, first byte for byte and then upper-cased through
// NameKey. Each table is a function-local static, built at first use and shared by all messages;
// PrepareObjectCodecs builds them all ahead of that.
std::string Upper(const char* name) { return StringUtil::UpperCased(name); }

// Returns false, with the key left empty, for a name longer than the buffer or holding a byte of
// 0x80 or above; readObject then treats the element as unknown. An empty name succeeds and gives
// an empty key.
bool NameKey::set(std::string_view name) {
    len_ = 0;
    if (name.size() > sizeof buf_) return false;
    // Eight bytes a step, each on its own (no byte carries into the next:
    // all are below 0x80 once checked): the high bit of w + 0x1F tells the
    // bytes from 'a' up, that of w + 0x05 those past 'z', and clearing 0x20
    // in the bytes between upper-cases them as GetNodeName does.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    // The last step may be short: a name of 11 bytes is copied as 8 and then 3. The unused bytes
    // of w stay zero, and a zero byte passes both the check and the case change untouched. Since n
    // also bounds the copy back, nothing is written past the name's length.
    for (size_t at = 0; at < name.size(); at += 8) {
        const size_t n = std::min<size_t>(8, name.size() - at);
        std::uint64_t w = 0;
        std::memcpy(&w, name.data() + at, n);
        if (w & (0x80 * kOnes)) return false;
        // Traced for 'q' (0x71): 0x71 + 0x1F = 0x90 has the high bit and 0x71 + 0x05 = 0x76 has
        // not, so 0x80 remains; shifted right by two it is 0x20, and 0x71 ^ 0x20 = 0x51, 'Q'. For
        // '_' (0x5F) the first sum is 0x7E, and for '{' (0x7B) the second is 0x80, so both stay as
        // they are.
        const std::uint64_t lower = (w + 0x1F * kOnes) & ~(w + 0x05 * kOnes) & (0x80 * kOnes);
        w ^= lower >> 2;
        std::memcpy(buf_ + at, &w, n);
    }
    // Set only after the whole name has passed, so a failure half-way leaves length 0 even though
    // the buffer already holds the first bytes.
    len_ = name.size();
    return true;
}

namespace {

// The table that drives both writeObject and readObject for one class. A child added here is
// therefore written and understood at once, with no other code to keep in step.
template <class T>
struct ClassCodec {
    const char* error;  // line printed for an unknown child
    bool strict;        // a non-element child stops the reader with 1
    // The order also settles clashes: where two children share an upper-cased name, the look-up by
    // key takes the earlier one.
    std::vector<Child<T>> children;
};

template <class T>
void writeObject(Message& m, std::string_view element, const T& object, const ClassCodec<T>& codec) {
    m.openTag(element);
    for (const Child<T>& child : codec.children) {
        // The same test is made in readObject, so a child that is not carried for this message is
        // neither written nor accepted.
        if (Carries(m, child)) {
            // Upper-casing keeps the length, so the size of the key is also that of the written
            // name, and the name need not be measured again.
            child.write(m, std::string_view(child.name, child.key.size()), object);
        }
    }
    m.closeTag(element);
}

// Whether no two children of the codec share an upper-cased name: then the
// child whose written name is the element's, byte for byte, is the one the
// upper-cased look-up finds.
template <class T>
bool keysUnique(const ClassCodec<T>& codec) {
    // Compares each pair once. The cost grows with the square of the number of children, which is
    // acceptable because uniqueKeys keeps the answer.
    for (size_t i = 0; i < codec.children.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (codec.children[i].key == codec.children[j].key) return false;
    return true;
}

// The child named as this system writes it, looked for from `hint` on (the
// children come in written order, so mostly the first try), or nullptr.
template <class T>
const Child<T>* exactChild(const ClassCodec<T>& codec, std::string_view name, size_t& hint) {
    const size_t n = codec.children.size();
    // Goes once round the table from the hint: with 3 children and hint 2 the order is 2, 0, 1. A
    // hint out of range starts at 0, and an empty table ends the loop at once.
    for (size_t tried = 0, i = hint < n ? hint : 0; tried < n; ++tried, i = i + 1 < n ? i + 1 : 0) {
        const Child<T>& child = codec.children[i];
        if (child.key.size() == name.size() && SameNameBytes(child.name, name.data(), name.size())) {
            // The hint stays on the match rather than moving past it, so the repeated entries of a
            // list are found at the first try; the child after it costs one more. A miss leaves
            // the hint alone.
            hint = i;
            return &child;
        }
    }
    return nullptr;
}

// Each class has one codec, so one answer a class.
template <class T>
bool uniqueKeys(const ClassCodec<T>& codec) {
    // The static belongs to the type T, not to the argument: a second codec for the same T would
    // be given the answer of the first.
    static const bool unique = keysUnique(codec);
    return unique;
}

// Returns 0 once all children have been gone through, unknown ones included, and 1 when reading
// was stopped. The object is filled as the loop goes and is not reset, so after a 1 it keeps what
// was read before the stop, and members whose child is absent keep their earlier values.
template <class T>
int readObject(Message& m, MessageNode* node, T& object, const ClassCodec<T>& codec) {
    const bool unique = uniqueKeys(codec);
    size_t hint = 0;
    for (MessageNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        // Tested before the name look-up, so in a strict class a text or comment node between the
        // children ends the reading. In the other classes such a node goes through the look-up
        // like an element.
        if (codec.strict && m.GetNodeType(c) != xercesc::DOMNode::ELEMENT_NODE) {
            std::puts(codec.error);
            return 1;
        }
        // The exact match is a short cut that is valid only with unique keys. With a shared key it
        // could pick a later child than the look-up below, which takes the first.
        const Child<T>* found = unique ? exactChild(codec, c->name, hint) : nullptr;
        if (found != nullptr) {
            // No second look-up is needed here: with unique keys the upper-cased name would lead
            // to this same child, so the element counts as unknown.
            if (!Carries(m, *found)) found = nullptr;
        } else if (NameKey name; name.set(c->name)) {
            for (const Child<T>& child : codec.children) {
                if (child.key == name.view()) {
                    // The search ends at the first equal key even if that child is not carried; a
                    // later child with the same key is not tried.
                    found = Carries(m, child) ? &child : nullptr;
                    break;
                }
            }
        }
        if (found == nullptr) {
            std::puts(codec.error);
            continue;
        }
        // A nonzero result from a child ends this element too, so the siblings after it are not
        // read.
        if (found->read(m, c, object) != 0) {
            return 1;
        }
    }
    return 0;
}

using S = Csection_t;
const ClassCodec<S>& sectionCodec() {
    static const ClassCodec<S> codec{
        "processSectionError",
        false,
        {Atom<&S::section_name>("Section_Name"), Atom<&S::section_value>("Section_Value"),
         AtomList<&S::offset_list>("Offset_List"), AtomList<&S::length_list>("Length_List"),
         Atom<&S::index_type>("Index_Type"), Atom<&S::hanja>("Hanja")}};
    return codec;
}

using D = Cdocument_t;
// A document nests its sections, each read and written by the codec of Csection_t. Server_Id is
// marked ProtocolOnly, and where Carries refuses it, it is left out on writing and reported as
// unknown on reading.
const ClassCodec<D>& documentCodec() {
    static const ClassCodec<D> codec{"processDocumentError",
                                     false,
                                     {Atom<&D::document_id>("Document_Id"), Atom<&D::table_id>("Table_Id"),
                                      ProtocolOnly(Atom<&D::server_id>("Server_Id")), Atom<&D::weight>("Weight"),
                                      Atom<&D::primary_key>("Primary_Key"), ObjectList<&D::sections>("Section")}};
    return codec;
}

using G = Cdocument_group_t;
// Adds the outer level of the nesting: a group holds documents, and these hold sections.
const ClassCodec<G>& documentGroupCodec() {
    static const ClassCodec<G> codec{
        "processDocumentGroupError",
        false,
        {Atom<&G::set_id>("Set_Id"), Atom<&G::df_per_group>("Df_Per_Group"),
         ProtocolOnly(Atom<&G::group_by_key>("Group_By_Key")),
         Atom<&G::estimated_df_per_group>("Estimated_Df_Per_Group"), ObjectList<&G::documents>("Document")}};
    return codec;
}

using Y = CXML_system_section_t;
const ClassCodec<Y>& systemSectionCodec() {
    static const ClassCodec<Y> codec{
        "processXMLSystemSectionError",
        false,
        {Atom<&Y::node_id>("Node_Id"), Atom<&Y::title>("Title"), Atom<&Y::level>("Level"), Atom<&Y::type>("Type"),
         Atom<&Y::parent_node_id>("Parent_Node_Id"), Atom<&Y::left_node_id>("Left_Node_Id"),
         Atom<&Y::right_node_id>("Right_Node_Id"), Atom<&Y::firstchild_node_id>("First_Child_Node_Id"),
         Atom<&Y::order>("Order"), ProtocolOnly(Atom<&Y::date>("Date"))}};
    return codec;
}

using X = CXML_node_t;
// Serves both XMLNode and XML_Pivot_Node, since the element name comes from the caller and is not
// part of the codec. Sections form a list, while the system section is a single object held inside
// the node.
const ClassCodec<X>& xmlNodeCodec() {
    static const ClassCodec<X> codec{
        "processXMLNodeError",
        false,
        {Atom<&X::search_flag>("Search_Flag"), Atom<&X::table_id>("Table_Id"), Atom<&X::primary_key>("Primary_Key"),
         ObjectList<&X::sections>("Section"), ObjectInPlace<&X::system_section>("System_Section")}};
    return codec;
}

using K = Cknowledge_document_t;
const ClassCodec<K>& knowledgeCodec() {
    static const ClassCodec<K> codec{"processKnowledgeDocumentError",
                                     false,
                                     {Atom<&K::knowledge_data>("Knowledge_Data"), Atom<&K::weight>("Weight")}};
    return codec;
}

using W = Ckeyword_weight_t;
const ClassCodec<W>& keywordWeightCodec() {
    static const ClassCodec<W> codec = [] {
        // The section name is echoed for the operator as it is read.
        Child<W> section = Atom<&W::section_name>("SIMILAR_SECTION_NAME");
        // Replaces the reader that Atom supplied and leaves its writer in place. The change has to
        // come before the child is copied into the codec below, since the codec keeps its own
        // copy.
        section.read = [](Message& m, MessageNode* d, W& o) {
            m.processAtom(d, o.section_name);
            std::printf("=====> CHECK_POINT : %s\n", o.section_name.c_str());
            return 0;
        };
        return ClassCodec<W>{"processSimilarError",
                             false,
                             {section, Atom<&W::keyword>("SIMILAR_KEYWORD"), Atom<&W::weight>("SIMILAR_WEIGHT")}};
    }();
    return codec;
}

using P = Cdisplay_t;
const ClassCodec<P>& displayCodec() {
    static const ClassCodec<P> codec{
        "processDisplayError",
        false,
        {Atom<&P::section_name>("Section_Name"), Atom<&P::highlight_method>("Highlight_Method"),
         Atom<&P::start_tag>("Start_Tag"), Atom<&P::end_tag>("End_Tag"), Atom<&P::summary_method>("Summary_Method"),
         Atom<&P::summary_length>("Summary_Length"), Atom<&P::statement_no>("Statement_No"),
         Atom<&P::statement_length>("Statement_Length"),
         ProtocolOnly(AtomList<&P::query_section_list>("Query_Section_List"))}};
    return codec;
}

using I = Cintegrate_retrieve_t;
const ClassCodec<I>& integrateCodec() {
    static const ClassCodec<I> codec = [] {
        // Some client builds do not know the limit child: they skip it as unknown.
        Child<I> limit = Atom<&I::limited_group_counter>("Limited_Group_Counter");
        // Only reading depends on the constant; the writer from Atom is untouched. When the child
        // is skipped the member keeps its value, the line printed is the one for an unknown child,
        // and the 0 lets the siblings be read.
        limit.read = [](Message& m, MessageNode* d, I& o) {
            if (IntegrateReaderSkipsLimitedGroupCounter) {
                std::puts("processIntegrateError");
            } else {
                m.processAtom(d, o.limited_group_counter);
            }
            return 0;
        };
        // Upper-casing forgives case but not underscores: DISPLAYSECTION_NAMELIST is matched,
        // whereas Display_Section_NameList would be unknown.
        return ClassCodec<I>{
            "processIntegrateError",
            false,
            {Atom<&I::is_used>("Is_Used"), Atom<&I::sorting_key_type>("Sorting_Key_Type"),
             AtomList<&I::section_namelist>("Section_NameList"),
             AtomList<&I::display_section_namelist>("DisplaySection_NameList"), Atom<&I::order>("Order"),
             Atom<&I::group_type>("Group_Type"), Atom<&I::counter>("Counter"), ProtocolOnly(limit)}};
    }();
    return codec;
}

using Q = Csequence_t;
const ClassCodec<Q>& sequenceCodec() {
    static const ClassCodec<Q> codec{
        "processSequenceError",
        false,
        {Atom<&Q::sequence_name>("SEQUENCE_NAME"), Atom<&Q::sequence_value>("SEQUENCE_VALUE")}};
    return codec;
}

using QG = Csequence_group_t;
// The mixed case of the names matters for writing and for the exact look-up; on reading,
// Table_Name is accepted here as well through its upper-cased form.
const ClassCodec<QG>& sequenceGroupCodec() {
    static const ClassCodec<QG> codec{"processSequenceGroupError",
                                      false,
                                      {Atom<&QG::table_name>("TABLE_NAME"), ObjectList<&QG::sequences>("Sequence")}};
    return codec;
}

using TI = Ctable_info_t;
// Strict, as is the schema that holds these tables: the children must be elements only, and a text
// node among them makes readObject return 1.
const ClassCodec<TI>& tableInfoCodec() {
    static const ClassCodec<TI> codec{"processTableInfoError",
                                      true,
                                      {Atom<&TI::table_name>("Table_Name"), Atom<&TI::alias>("Alias"),
                                       Atom<&TI::table_id>("Table_Id"), Atom<&TI::document_no>("Document_No")}};
    return codec;
}

using B = Cbasic_section_t;
const ClassCodec<B>& basicSectionCodec() {
    static const ClassCodec<B> codec{
        "processBasicSection Error",
        false,
        {Atom<&B::section_name>("Section_Name"), Atom<&B::data_type>("Data_Type"), Atom<&B::index_type>("Index_Type"),
         Atom<&B::default_value>("Default_Value"), Atom<&B::alias>("Alias"), Atom<&B::stemming>("Stemming"),
         Atom<&B::hanja>("Hanja"), Atom<&B::stopword>("Stopword"), Atom<&B::bigram>("Bigram")}};
    return codec;
}

using V = Cvirtual_section_t;
const ClassCodec<V>& virtualSectionCodec() {
    static const ClassCodec<V> codec{
        "processVirtualSection Error",
        false,
        {Atom<&V::virtual_section_name>("Virtual_Section_Name"), Atom<&V::alias>("Alias"),
         AtomList<&V::original_section_namelist>("Original_Section_NameList"), Atom<&V::index_type>("Index_Type"),
         Atom<&V::stemming>("Stemming"), Atom<&V::hanja>("Hanja"), Atom<&V::stopword>("Stopword"),
         Atom<&V::bigram>("Bigram")}};
    return codec;
}

using U = Cunion_section_t;
const ClassCodec<U>& unionSectionCodec() {
    static const ClassCodec<U> codec{"prcessUnionSectionError",
                                     false,
                                     {Atom<&U::union_section_name>("Union_Section_Name"), Atom<&U::alias>("Alias"),
                                      AtomList<&U::section_namelist>("Section_NameList")}};
    return codec;
}

using R = Cprimary_section_t;
const ClassCodec<R>& primarySectionCodec() {
    static const ClassCodec<R> codec{
        "processPrimarySectionError", false, {Atom<&R::primary_section_name>("Primary_Section_Name")}};
    return codec;
}

using H = Cschema_info_t;
// The root of the schema tree: its five object lists are filled through the codecs of the table
// and section classes above. The scalar children come first on writing, and reading does not
// depend on that order.
const ClassCodec<H>& schemaInfoCodec() {
    static const ClassCodec<H> codec{
        "processSchemaInfoError",
        true,
        {Atom<&H::volume_dir>("Volume_Dir"), Atom<&H::schema_name>("Schema_Name"), Atom<&H::alias>("Alias"),
         Atom<&H::schema_type>("Schema_Type"), ProtocolOnly(Atom<&H::aux_flag>("Aux_Flag")),
         Atom<&H::total_document_no>("Total_Document_No"), ObjectList<&H::tables, true>("Table_Info"),
         ObjectList<&H::basic_sections>("Basic_Section"), ObjectList<&H::virtual_sections>("Virtual_Section"),
         ObjectList<&H::union_sections>("Union_Section"), ObjectList<&H::primary_sections>("Primary_Section")}};
    return codec;
}

}  // namespace

// Makes one overload pair for a class, so callers choose the codec by the type of the object
// alone. The codec functions are local to this source, and these overloads are the way to them
// from elsewhere.
#define QUARVEL_ELEMENT_CODEC(TYPE, CODEC)                                                                     \
    void WriteElement(Message& m, std::string_view element, const TYPE& o) { writeObject(m, element, o, CODEC()); } \
    int ReadElement(Message& m, MessageNode* node, TYPE& o) { return readObject(m, node, o, CODEC()); }

// Every class with its codec, once: the element functions below and the
// preparation of the codecs are made from this list.
#define QUARVEL_ELEMENT_CODECS(X)                \
    X(Csection_t, sectionCodec)                  \
    X(Cdocument_t, documentCodec)                \
    X(Cdocument_group_t, documentGroupCodec)     \
    X(CXML_system_section_t, systemSectionCodec) \
    X(CXML_node_t, xmlNodeCodec)                 \
    X(Cknowledge_document_t, knowledgeCodec)     \
    X(Ckeyword_weight_t, keywordWeightCodec)     \
    X(Cdisplay_t, displayCodec)                  \
    X(Cintegrate_retrieve_t, integrateCodec)     \
    X(Csequence_t, sequenceCodec)                \
    X(Csequence_group_t, sequenceGroupCodec)     \
    X(Ctable_info_t, tableInfoCodec)             \
    X(Cbasic_section_t, basicSectionCodec)       \
    X(Cvirtual_section_t, virtualSectionCodec)   \
    X(Cunion_section_t, unionSectionCodec)       \
    X(Cprimary_section_t, primarySectionCodec)   \
    X(Cschema_info_t, schemaInfoCodec)

// A new class needs its codec function and one entry in the list; this expansion and the one in
// PrepareObjectCodecs then both pick it up.
QUARVEL_ELEMENT_CODECS(QUARVEL_ELEMENT_CODEC)

void PrepareObjectCodecs() {
// One call does two things: CODEC() builds the table, and uniqueKeys works out its answer. After
// this, reading or writing an object finds both statics ready.
#define QUARVEL_PREPARE_CODEC(TYPE, CODEC) uniqueKeys(CODEC());
    QUARVEL_ELEMENT_CODECS(QUARVEL_PREPARE_CODEC)
#undef QUARVEL_PREPARE_CODEC
}

#undef QUARVEL_ELEMENT_CODEC
#undef QUARVEL_ELEMENT_CODECS

}  // namespace protocol_codec

using protocol_codec::ReadElement;
using protocol_codec::WriteElement;

// Unlike the other print methods, this one takes the element name from its caller. All of them
// return 0, as WriteElement reports no result.
int Message::printSection(const Csection_t& s, const std::string& element) {
    WriteElement(*this, element, s);
    return 0;
}
int Message::printDocument(const Cdocument_t& o) {
    WriteElement(*this, "Document", o);
    return 0;
}
int Message::printDocumentGroup(const Cdocument_group_t& o) {
    WriteElement(*this, "Document_Group", o);
    return 0;
}
int Message::printXMLSystemSection(const CXML_system_section_t& o) {
    WriteElement(*this, "System_Section", o);
    return 0;
}
int Message::printXMLNode(const CXML_node_t& o) {
    WriteElement(*this, "XMLNode", o);
    return 0;
}
// Same class and children as printXMLNode; only the element name tells a reader which member the
// node is meant for.
int Message::printXMLPivotNode(const CXML_node_t& o) {
    WriteElement(*this, "XML_Pivot_Node", o);
    return 0;
}
int Message::printKnowledgeDocument(const Cknowledge_document_t& o) {
    WriteElement(*this, "Knowledge_Document", o);
    return 0;
}
int Message::printKeywordWeight(const Ckeyword_weight_t& o) {
    WriteElement(*this, "KEYWORD_WEIGHT", o);
    return 0;
}
int Message::printDisplay(const Cdisplay_t& o) {
    WriteElement(*this, "Display", o);
    return 0;
}
int Message::printIntegrate(const Cintegrate_retrieve_t& o) {
    WriteElement(*this, "Integrate", o);
    return 0;
}
int Message::printSequence(const Csequence_t& o) {
    WriteElement(*this, "Sequence", o);
    return 0;
}
int Message::printSequenceGroup(const Csequence_group_t& o) {
    WriteElement(*this, "Sequence_Group", o);
    return 0;
}
int Message::printTableInfo(const Ctable_info_t& o) {
    WriteElement(*this, "Table_Info", o);
    return 0;
}
int Message::printBasicSection(const Cbasic_section_t& o) {
    WriteElement(*this, "Basic_Section", o);
    return 0;
}
int Message::printVirtualSection(const Cvirtual_section_t& o) {
    WriteElement(*this, "Virtual_Section", o);
    return 0;
}
int Message::printUnionSection(const Cunion_section_t& o) {
    WriteElement(*this, "Union_Section", o);
    return 0;
}
int Message::printPrimarySection(const Cprimary_section_t& o) {
    WriteElement(*this, "Primary_Section", o);
    return 0;
}
int Message::printSchemaInfo(const Cschema_info_t& o) {
    WriteElement(*this, "Schema_Info", o);
    return 0;
}

// The process methods return the result of readObject: 0 at the end of the children, 1 when
// stopped. The name of the node itself is not checked, so the caller must have picked the method
// that suits the element.
int Message::processSection(MessageNode* n, Csection_t& o) { return ReadElement(*this, n, o); }
int Message::processDocument(MessageNode* n, Cdocument_t& o) { return ReadElement(*this, n, o); }
int Message::processDocumentGroup(MessageNode* n, Cdocument_group_t& o) { return ReadElement(*this, n, o); }
int Message::processXMLSystemSection(MessageNode* n, CXML_system_section_t& o) { return ReadElement(*this, n, o); }
int Message::processXMLNode(MessageNode* n, CXML_node_t& o) { return ReadElement(*this, n, o); }
int Message::processKnowledgeDocument(MessageNode* n, Cknowledge_document_t& o) { return ReadElement(*this, n, o); }
// Reading also prints a CHECK_POINT line to standard output for each section name met.
int Message::processKeywordWeight(MessageNode* n, Ckeyword_weight_t& o) { return ReadElement(*this, n, o); }
int Message::processDisplay(MessageNode* n, Cdisplay_t& o) { return ReadElement(*this, n, o); }
int Message::processIntegrate(MessageNode* n, Cintegrate_retrieve_t& o) { return ReadElement(*this, n, o); }
int Message::processSequence(MessageNode* n, Csequence_t& o) { return ReadElement(*this, n, o); }
int Message::processSequenceGroup(MessageNode* n, Csequence_group_t& o) { return ReadElement(*this, n, o); }
int Message::processTableInfo(MessageNode* n, Ctable_info_t& o) { return ReadElement(*this, n, o); }
int Message::processBasicSection(MessageNode* n, Cbasic_section_t& o) { return ReadElement(*this, n, o); }
int Message::processVirtualSection(MessageNode* n, Cvirtual_section_t& o) { return ReadElement(*this, n, o); }
int Message::processUnionSection(MessageNode* n, Cunion_section_t& o) { return ReadElement(*this, n, o); }
int Message::processPrimarySection(MessageNode* n, Cprimary_section_t& o) { return ReadElement(*this, n, o); }
int Message::processSchemaInfo(MessageNode* n, Cschema_info_t& o) { return ReadElement(*this, n, o); }
