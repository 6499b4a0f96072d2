// Operations of the parameter record and its object classes.
#include "protocol/ObjectClasses.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "share/base64.h"

// Raw bytes enter here and are kept as Base64 text, which trans_binvalue decodes again. The tagged
// getter wraps the passages listed in offset_list and length_list in tags and keeps the result in
// hl_section_value, so both lists must be filled before its first call. A null pointer leaves the
// value empty. A full slice of 3145728 bytes becomes 4194304 characters, so no padding falls
// between slices.
Csection_t::Csection_t(const std::string& name, const char* bytes, uint32_t length) : section_name(name) {
    if (bytes == nullptr) {
        return;
    }
    // Encoded in slices of whole 3-byte groups so that the int lengths of the
    // Base64 helpers stay small whatever the u32 length is.
    constexpr uint32_t kSlice = 3u << 20;
    std::string encoded;
    encoded.reserve((static_cast<size_t>(length) + 2) / 3 * 4 + 1);
    std::vector<char> work(static_cast<size_t>(ap_base64encode_len(static_cast<int>(std::min(length, kSlice)))));
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(length - done, kSlice);
        const int written = ap_base64encode(work.data(), bytes + done, static_cast<int>(n));
        encoded.append(work.data(), static_cast<size_t>(written));
        done += n;
    }
    section_value = std::move(encoded);
}

std::string Csection_t::getSectionValue() const { return section_value; }

// Without offsets the plain value is copied again on each call. With them the text is built once,
// and later calls return it whatever tags they pass.
const std::string& Csection_t::getSectionValue(const std::string& start_tag, const std::string& end_tag) {
    if (offset_list.empty()) {
        hl_section_value = section_value;
        return hl_section_value;
    }
    if (!hl_section_value.empty()) {
        return hl_section_value;
    }
    hl_section_value = tagPassages(section_value, offset_list, length_list, start_tag, end_tag);
    return hl_section_value;
}

// Here p marks the first byte not yet copied. With value "abcdef", offsets 1 and 2, lengths 3 and
// 4 and tags "[" and "]", the first round writes "a[bcd]" and sets p to 4; the second moves its
// start from 2 to 4, cuts its length to 2 and ends with "a[bcd][ef]".
std::string Csection_t::tagPassages(const std::string& value, const std::vector<uint32_t>& offsets,
                                    const std::vector<uint32_t>& lengths, const std::string& start_tag,
                                    const std::string& end_tag) {
    const size_t size = value.size();
    const size_t pairs = std::min(offsets.size(), lengths.size());
    std::string out;
    // Room for every pair's tags: a dropped passage only leaves some unused,
    // and the text never grows again while it is built.
    out.reserve(size + pairs * (start_tag.size() + end_tag.size()));
    size_t p = 0;
    for (size_t i = 0; i < pairs; ++i) {
        size_t o = offsets[i];
        if (o > size) {
            break;  // passages are ascending: nothing further lies inside
        }
        o = std::max(o, p);  // an overlapping passage starts where the last ended
        const size_t l = std::min<size_t>(lengths[i], size - o);
        out.append(value, p, o - p);
        out += start_tag;
        out.append(value, o, l);
        out += end_tag;
        p = o + l;
    }
    // p cannot exceed size, so this append cannot throw; at size it adds nothing.
    out.append(value, p, std::string::npos);
    return out;
}

// Returns 1 with both outputs untouched when there is no value or no memory. After 0 the caller
// owns buffer and releases it with free().
int Csection_t::trans_binvalue(char*& buffer, uint32_t& length) const {
    if (section_value.empty()) {
        return 1;
    }
    const int room = ap_base64decode_len(section_value.c_str());
    // One zeroed byte is added beyond the decoder's room and is not counted in length.
    char* out = static_cast<char*>(std::calloc(static_cast<size_t>(room) + 1, 1));
    if (out == nullptr) {
        return 1;
    }
    const int n = ap_base64decode(out, section_value.c_str());
    buffer = out;
    length = static_cast<uint32_t>(n < 0 ? 0 : n);
    return 0;
}

// A member not named here keeps its value, so a new field needs its own line.
void Cparameter_t::clear() {
    schemas.clear();
    documents.clear();
    sections.clear();
    section_namelist.clear();
    nodes.clear();
    displays.clear();
    knowledge_documents.clear();
    thesaurus_levels.clear();
    set_id_lists.clear();
    table_namelist.clear();
    stopwords.clear();
    terms.clear();
    group_counts.clear();
    selection_list.clear();
    join_condition_list.clear();
    section_namelist2.clear();
    section_namelist3.clear();
    groupby_section_namelist.clear();
    orderby_section_namelist.clear();
    ordering_typelist.clear();
    document_groups.clear();
    return_values.clear();
    sequence_groups.clear();

    start_position = 0;
    counter = 0;
    direction = 0;
    order = false;
    sorting_key_type = 0;
    flag = false;
    minDF = 0;
    maxDF = 0;
    top_document_no = 0;
    space_operator = 0;
    term_expansion = 0;
    remove_chars_word = 0;
    estimated_total_df = 0;
    set_id = 0;
    total_df = 0;
    method = 0;
    similarity_value = 0;
    service_time = 0;
    server_type = 0;
    errcode = 0;
    sequence_type = 0;

    element_name.clear();
    attribute_name.clear();
    system_section_name.clear();
}
