// The top-level parameter elements: the children of <Object>, each filling
// one member of the parameter record. The reader accepts every element in
// every message, whatever the Process name; the writer (MessageContents.cpp)
// picks among the same elements by their written names.
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "ElementCodec.h"

namespace protocol_codec {

// Reads the children of the top-level object element into the message's parameter record, using
// one table that ties each element name to a member. Two indexes point into that table: byName
// holds the names as written and byKey the upper-cased ones. processParameter tries them in that
// order for each child node and lets the entry found read the node. The table and both indexes are
// built once, at first use or ahead of it through PrepareCodecTables, and stay unchanged
// afterwards, which keeps the pointers in the indexes valid.
const std::vector<Child<Cparameter_t>>& TopLevelElements() {
    using C = Cparameter_t;
    static const std::vector<Child<C>> elements = [] {
        // Group counts travel unsigned but are read with the signed atom.
        Child<C> group_count = AtomList<&C::group_counts>("Group_Count");
        // The cast restores the unsigned value bit for bit: a count read as -1 is stored as
        // 4294967295. Each element appends one entry, and v starts at 0 so that it is defined
        // whatever processAtom does.
        group_count.read = [](Message& m, MessageNode* d, C& o) {
            int32_t v = 0;
            m.processAtom(d, v);
            o.group_counts.push_back(static_cast<uint32_t>(v));
            return 0;
        };
        // For the reader the order matters only where two names share an upper-cased form, as
        // Set_ID and Set_Id do: the earlier entry is the one byKey keeps.
        return std::vector<Child<C>>{
            ObjectList<&C::schemas>("Schema_Info"),
            ObjectList<&C::documents>("Document"),
            ObjectList<&C::sections>("Section"),
            AtomList<&C::section_namelist>("Section_NameList"),
            ObjectList<&C::nodes>("XMLNode"),
            ObjectList<&C::knowledge_documents>("Knowledge_Document"),
            ProtocolOnly(ObjectList<&C::user_keyword_weight_list>("KEYWORD_WEIGHT")),
            Atom<&C::start_position>("Start_Position"),
            Atom<&C::counter>("Counter"),
            Atom<&C::direction>("Direction"),
            Atom<&C::primary_key>("Primary_Key"),
            Atom<&C::order>("Order"),
            Atom<&C::sorting_key_type>("Sorting_Key_Type"),
            Atom<&C::flag>("Flag"),
            ObjectInPlace<&C::pivot_node>("XML_Pivot_Node"),
            Atom<&C::minDF>("MinDF"),
            Atom<&C::maxDF>("MaxDF"),
            ObjectList<&C::displays>("Display"),
            Atom<&C::delimiter>("delimiter"),
            Atom<&C::target_section>("Target_Section"),
            Atom<&C::schema_text>("SCHEMA_TEXT"),
            Atom<&C::top_document_no>("Top_Document_No"),
            AtomList<&C::table_namelist>("Table_Name"),
            Atom<&C::space_operator>("Space_Operator"),
            Atom<&C::query>("Query"),
            Atom<&C::term_expansion>("Term_Expansion"),
            ProtocolOnly(AtomList<&C::thesaurus_levels>("Thesaurus_Level")),
            Atom<&C::remove_chars_word>("Remove_Chars_Word"),
            Atom<&C::extended_query>("Extended_Query"),
            ObjectList<&C::stopwords>("Stopword"),
            Atom<&C::estimated_total_df>("Estimated_Total_Df"),
            ObjectInPlace<&C::integrate>("Integrate"),
            ObjectList<&C::terms>("Term"),
            Atom<&C::set_id>("Set_ID"),
            Atom<&C::set_id>("Set_Id"),  // the spelling of two requests
            ProtocolOnly(AtomList<&C::set_id_lists>("Set_ID_Lists")),
            Atom<&C::total_df>("Total_Df"),
            ObjectList<&C::document_groups>("Document_Group"),
            Atom<&C::method>("Method"),
            Atom<&C::similarity_value>("Similarity_Value"),
            Atom<&C::service_time>("Service_Time"),
            Atom<&C::server_type>("Server_Type"),
            Atom<&C::server_version>("Server_Version"),
            Atom<&C::db_description>("DB_Description"),
            ProtocolOnly(Atom<&C::db_name>("DB_Name")),
            Atom<&C::userarea_text>("User_Area_Text"),
            AtomList<&C::return_values>("Return_Value"),
            ProtocolOnly(Atom<&C::element_name>("Element_Name")),
            ProtocolOnly(Atom<&C::attribute_name>("Attribute_Name")),
            ProtocolOnly(Atom<&C::system_section_name>("System_Section_Name")),
            Atom<&C::errcode>("Errcode"),
            Atom<&C::errmsg>("Errmsg"),
            Atom<&C::DQSI_text>("DQSI_text"),
            ProtocolOnly(AtomList<&C::selection_list>("Selection_List")),
            ProtocolOnly(AtomList<&C::join_condition_list>("Join_Condition_List")),
            ProtocolOnly(AtomList<&C::section_namelist2>("Section_NameList2")),
            ProtocolOnly(AtomList<&C::section_namelist3>("Section_NameList3")),
            ProtocolOnly(AtomList<&C::groupby_section_namelist>("GroupBy_Section_NameList")),
            group_count,
            ProtocolOnly(Atom<&C::query_type>("Query_Type")),
            ProtocolOnly(Atom<&C::result_table_name>("Result_Table_Name")),
            ProtocolOnly(AtomList<&C::orderby_section_namelist>("OrderBy_Section_NameList")),
            ProtocolOnly(AtomList<&C::ordering_typelist>("Ordering_TypeList")),
            ProtocolOnly(Atom<&C::distinct>("Distinct")),
            ProtocolOnly(ObjectList<&C::sequence_groups>("Sequence_Group")),
            ProtocolOnly(Atom<&C::sequence_type>("Sequence_Type")),
        };
    }();
    return elements;
}

}  // namespace protocol_codec

namespace {

using protocol_codec::Child;

// Looked up by a string_view of the name, with no string made.
struct KeyHash {
    using is_transparent = void;
    // The look-up without a string needs both is_transparent here and std::equal_to<> in the map
    // type. It also relies on the standard's rule that a string and a string_view of equal text
    // hash alike.
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using ByKey = std::unordered_map<std::string, const Child<Cparameter_t>*, KeyHash, std::equal_to<>>;

const ByKey& byKey() {
    static const ByKey by_key = [] {
        ByKey map;
        // The loop must go by reference: the map stores the address of the entry, and the address
        // of a copy would be dead after each turn.
        for (const Child<Cparameter_t>& e : protocol_codec::TopLevelElements()) {
            map.emplace(e.key, &e);  // the first of two spellings wins; both read alike
        }
        return map;
    }();
    return by_key;
}

// The names as this system writes them, each to the child the upper-cased
// look-up finds for it, tried first: most names come so, and need no
// upper-casing. Hashed by their length and three of their bytes, which tell
// the written names apart well enough.
struct WrittenHash {
    size_t operator()(std::string_view name) const {
        // The bytes read below do not exist in an empty name, so it gets a fixed hash.
        if (name.empty()) return 0;
        // For "Flag" this takes the length 4, 'F' (70), 'a' (97) and 'g' (103): 4 * 131 + 70 =
        // 594, then 594 * 131 + 97 = 77911, then 77911 * 131 + 103 = 10206444. MinDF and MaxDF
        // differ only through the middle byte. A collision costs time but not correctness, since
        // the map still compares whole names.
        return ((name.size() * 131 + static_cast<unsigned char>(name[0])) * 131 +
                static_cast<unsigned char>(name[name.size() / 2])) * 131 +
               static_cast<unsigned char>(name.back());
    }
};
using ByName = std::unordered_map<std::string_view, const Child<Cparameter_t>*, WrittenHash>;

const ByName& byName() {
    static const ByName by_name = [] {
        ByName map;
        for (const Child<Cparameter_t>& e : protocol_codec::TopLevelElements()) {
            // Going through byKey makes both spellings of the set id lead to the same entry. The
            // find cannot miss, because byKey was built from this same table. The map's keys are
            // views of the entries' names, so they depend on the table staying alive.
            map.emplace(e.name, byKey().find(e.key)->second);
        }
        return map;
    }();
    return by_name;
}

}  // namespace

namespace protocol_codec {

// Calling the two accessors is enough, as each builds its map in a local static on the first call.
void PrepareParameterReader() {
    byKey();
    byName();
}

}  // namespace protocol_codec

// Readies the tables for all messages, not just for one. The reader also works without this call,
// in which case the first message to need a table builds it.
void Message::PrepareCodecTables() {
    protocol_codec::PrepareObjectCodecs();
    protocol_codec::PrepareParameterReader();
    protocol_codec::PrepareWriter();
}

// Returns 1 at the first child that is not an element, and otherwise 0. The parameter record is
// not cleared here, so list elements are added to what it already holds, and after a 1 it keeps
// the members filled so far.
int Message::processParameter(MessageNode* node) {
    using protocol_codec::Child;
    const ByKey& by_key = byKey();
    const ByName& by_name = byName();
    for (MessageNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (GetNodeType(c) != xercesc::DOMNode::ELEMENT_NODE) {
            std::puts("processParameterError");
            return 1;
        }
        const Child<Cparameter_t>* found = nullptr;
        if (const auto written = by_name.find(c->name); written != by_name.end()) {
            // No key is made on this path. A name in another case, such as FLAG for Flag, misses
            // here and is found through its upper-cased key below.
            found = written->second;
        } else if (protocol_codec::NameKey key; key.set(c->name)) {
            const auto upper = by_key.find(key.view());
            if (upper != by_key.end()) found = upper->second;
        }
        // An element that is known but not carried for this message is handled like an unknown
        // one: its name is printed and the loop goes on to the next sibling.
        if (found == nullptr || !protocol_codec::Carries(*this, *found)) {
            std::printf("processParameterError : %s\n", GetNodeName(c).c_str());
            continue;
        }
        // The result is not used, so the elements after this one are read whatever it was; this
        // differs from readObject, where a nonzero result ends the loop.
        found->read(*this, c, parameter);
    }
    return 0;
}
