// Table-driven element codec shared by the object-class codec, the
// top-level parameter reader and the per-request writer.
//
// A class is described by its child elements in written order; each child
// knows its written name, its upper-cased name (what the reader compares)
// and how to write and read its member. The same description drives the
// writer (every child, in order) and the reader (children looked up by name).
// The byte comparison of element names here serves the message scan too.
// The descriptions are built once and only read after; nothing here owns
// what a reader fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/Message.h"

namespace protocol_codec {


template <class T>
struct Child {
    const char* name;  // as written
    std::string key;   // upper-cased, as compared on reading (as long as name)
    void (*write)(Message&, std::string_view name, const T&);
    // 0, or 1 when the enclosing reader must stop.
    int (*read)(Message&, MessageNode*, T&);
    // Known to the log form too; a child the log form does not know is
    // neither written nor read there (read as an unknown child).
    bool in_log = true;
};

// The child as the protocol form alone knows it.
template <class T>
Child<T> ProtocolOnly(Child<T> child) {
    child.in_log = false;
    return child;
}

// Whether a Message in its form reads and writes the child.
template <class T>
bool Carries(const Message& m, const Child<T>& child) {
    return child.in_log || m.form != MessageForm::Log;
}

std::string Upper(const char* name);

// Whether the n bytes at a and b are the same, for element names (most are
// of 4 to 24 bytes): two loads of each that may overlap, never reaching
// outside the n bytes, in place of a call of memcmp.
inline bool SameNameBytes(const char* a, const char* b, size_t n) {
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto half = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (size_t at = 0; at + 8 < n; at += 8)
            if (word(a + at) != word(b + at)) return false;
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Copies the n bytes of an element name to p as SameNameBytes compares
// them, in place of a call of memcpy; the end of the copy.
inline char* PutNameBytes(char* p, const char* name, size_t n) {
    const auto copy = [](char* to, const char* from, auto word) {
        std::memcpy(&word, from, sizeof word);
        std::memcpy(to, &word, sizeof word);
    };
    if (n >= 8) {
        for (size_t at = 0; at + 8 < n; at += 8) copy(p + at, name + at, std::uint64_t{});
        copy(p + n - 8, name + n - 8, std::uint64_t{});
    } else if (n >= 4) {
        copy(p, name, std::uint32_t{});
        copy(p + n - 4, name + n - 4, std::uint32_t{});
    } else {
        for (size_t i = 0; i < n; ++i) p[i] = name[i];
    }
    return p + n;
}

// The node and its later siblings named as it is, byte for byte: the
// entries a list read from them will mostly hold (a list's entries are
// written one after the other), to size the list once.
inline size_t SameNamedFromHere(const MessageNode* node) {
    size_t n = 0;
    for (const MessageNode* c = node; c != nullptr; c = c->next)
        if (c->name.size() == node->name.size() && SameNameBytes(c->name.data(), node->name.data(), node->name.size()))
            ++n;
    return n;
}

// An element name upper-cased as GetNodeName gives it, built without
// allocating. Every name the codec knows is ASCII and shorter than the
// buffer; a name that is not (set gives false) cannot match any of them.
class NameKey {
public:
    bool set(std::string_view name);
    std::string_view view() const { return {buf_, len_}; }

private:
    char buf_[64];
    size_t len_ = 0;
};

template <class>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};
template <auto M>
using ClassOf = typename MemberOf<decltype(M)>::Class;
template <auto M>
using ValueOf = typename MemberOf<decltype(M)>::Value;

// Element writers and readers of every object class (MessageObject.cpp);
// the element name is the caller's choice.
void WriteElement(Message&, std::string_view element, const Csection_t&);
void WriteElement(Message&, std::string_view element, const Cdocument_t&);
void WriteElement(Message&, std::string_view element, const Cdocument_group_t&);
void WriteElement(Message&, std::string_view element, const CXML_system_section_t&);
void WriteElement(Message&, std::string_view element, const CXML_node_t&);
void WriteElement(Message&, std::string_view element, const Cknowledge_document_t&);
void WriteElement(Message&, std::string_view element, const Ckeyword_weight_t&);
void WriteElement(Message&, std::string_view element, const Cdisplay_t&);
void WriteElement(Message&, std::string_view element, const Cintegrate_retrieve_t&);
void WriteElement(Message&, std::string_view element, const Csequence_t&);
void WriteElement(Message&, std::string_view element, const Csequence_group_t&);
void WriteElement(Message&, std::string_view element, const Ctable_info_t&);
void WriteElement(Message&, std::string_view element, const Cbasic_section_t&);
void WriteElement(Message&, std::string_view element, const Cvirtual_section_t&);
void WriteElement(Message&, std::string_view element, const Cunion_section_t&);
void WriteElement(Message&, std::string_view element, const Cprimary_section_t&);
void WriteElement(Message&, std::string_view element, const Cschema_info_t&);

int ReadElement(Message&, MessageNode*, Csection_t&);
int ReadElement(Message&, MessageNode*, Cdocument_t&);
int ReadElement(Message&, MessageNode*, Cdocument_group_t&);
int ReadElement(Message&, MessageNode*, CXML_system_section_t&);
int ReadElement(Message&, MessageNode*, CXML_node_t&);
int ReadElement(Message&, MessageNode*, Cknowledge_document_t&);
int ReadElement(Message&, MessageNode*, Ckeyword_weight_t&);
int ReadElement(Message&, MessageNode*, Cdisplay_t&);
int ReadElement(Message&, MessageNode*, Cintegrate_retrieve_t&);
int ReadElement(Message&, MessageNode*, Csequence_t&);
int ReadElement(Message&, MessageNode*, Csequence_group_t&);
int ReadElement(Message&, MessageNode*, Ctable_info_t&);
int ReadElement(Message&, MessageNode*, Cbasic_section_t&);
int ReadElement(Message&, MessageNode*, Cvirtual_section_t&);
int ReadElement(Message&, MessageNode*, Cunion_section_t&);
int ReadElement(Message&, MessageNode*, Cprimary_section_t&);
int ReadElement(Message&, MessageNode*, Cschema_info_t&);

// A member written once, always, as one atom.
template <auto M>
Child<ClassOf<M>> Atom(const char* name) {
    using C = ClassOf<M>;
    return {name, Upper(name), [](Message& m, std::string_view n, const C& o) { m.printAtom(n, o.*M); },
            [](Message& m, MessageNode* d, C& o) {
                m.processAtom(d, o.*M);
                return 0;
            }};
}

// A list member: one atom per entry; every occurrence appends one entry.
template <auto M>
Child<ClassOf<M>> AtomList(const char* name) {
    using C = ClassOf<M>;
    using V = typename ValueOf<M>::value_type;
    return {name, Upper(name),
            [](Message& m, std::string_view n, const C& o) {
                for (const auto& v : o.*M) {
                    m.printAtom(n, v);
                }
            },
            [](Message& m, MessageNode* d, C& o) {
                V v{};
                m.processAtom(d, v);
                if ((o.*M).empty()) (o.*M).reserve(SameNamedFromHere(d));
                (o.*M).push_back(std::move(v));
                return 0;
            }};
}

// A list of objects: every occurrence fills a fresh instance and appends it.
// With Stopping, a failing nested reader drops the entry and stops the
// enclosing reader; otherwise the nested reader's result is not looked at.
template <auto M, bool Stopping = false>
Child<ClassOf<M>> ObjectList(const char* name) {
    using C = ClassOf<M>;
    using E = typename ValueOf<M>::value_type;
    return {name, Upper(name),
            [](Message& m, std::string_view n, const C& o) {
                for (const E& e : o.*M) {
                    WriteElement(m, n, e);
                }
            },
            [](Message& m, MessageNode* d, C& o) {
                // Read in its place at the end of the list, not moved there.
                if ((o.*M).empty()) (o.*M).reserve(SameNamedFromHere(d));
                if (ReadElement(m, d, (o.*M).emplace_back()) != 0 && Stopping) {
                    (o.*M).pop_back();
                    return 1;
                }
                return 0;
            }};
}

// One nested object read straight into the member: children it does not
// carry leave the member's values as they were.
template <auto M>
Child<ClassOf<M>> ObjectInPlace(const char* name) {
    using C = ClassOf<M>;
    return {name, Upper(name), [](Message& m, std::string_view n, const C& o) { WriteElement(m, n, o.*M); },
            [](Message& m, MessageNode* d, C& o) {
                ReadElement(m, d, o.*M);
                return 0;
            }};
}

// The top-level parameter elements, in the reader's order (MessageParameter.cpp).
const std::vector<Child<Cparameter_t>>& TopLevelElements();

// Build the look-up tables of the object classes' codecs (MessageObject.cpp),
// of the top-level reader (MessageParameter.cpp) and of the per-request
// writer (MessageContents.cpp); Message::PrepareCodecTables runs them all.
void PrepareObjectCodecs();
void PrepareParameterReader();
void PrepareWriter();

}  // namespace protocol_codec
