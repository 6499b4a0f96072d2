// The bulk-answer scanners.
#include "protocol/ParseBulk.h"

#include <string>
#include <string_view>
#include <utility>

#include "share/Conversion.h"
#include "share/base64.h"

namespace {

// Bulk answers are scanned forward by tag name, with one position shared by successive searches,
// so fields are found only in the order the code asks for them. Both entry points check the
// version first, then fill the record block by block, each nested block being scanned with a
// position of its own. Values stay views into the answer until they are decoded or converted, so
// the record holds no pointer into it. Both return 0 on every path; a failure shows only in
// errcode and errmsg.
const char kNoVersion[] = "Server message has no <Version> tag";
const char kNoClose[] = "Server message has no </Version> tag";

enum class Found { Value, NoOpen, NoClose };

// The text between <name> and </name>, searched from pos; pos moves past
// the closing tag when both are found. The value is a view into text: the
// nested blocks of a page answer are read without a copy of each level.
Found element(std::string_view text, size_t& pos, const std::string& name, std::string_view& value) {
    // The '>' is part of the search text, so "Section" does not match "<Section_Name>". For
    // "<Weight>2</Weight>" from 0, the value starts at 8, the closing tag at 9, and pos becomes
    // 18. When either tag is missing, pos and value stay as they were.
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t a = text.find(open, pos);
    if (a == std::string_view::npos) return Found::NoOpen;
    const size_t b = text.find(close, a + open.size());
    if (b == std::string_view::npos) return Found::NoClose;
    value = text.substr(a + open.size(), b - a - open.size());
    pos = b + close.size();
    return Found::Value;
}

void fail(Cparameter_t& r, int code, const char* message) {
    r.errcode = code;
    r.errmsg = message;
}

std::string decoded(std::string_view text) {
    std::string out;
    ap_base64decode_string(out, text);
    return out;
}

// On success pos stands after the version, where the callers go on reading, and the record is
// untouched. An empty version has no '.' and is refused with -1009.
bool version_ok(std::string_view text, size_t& pos, Cparameter_t& r) {
    std::string_view v;
    const Found f = element(text, pos, "Version", v);
    if (f == Found::NoOpen)
        fail(r, -1004, kNoVersion);
    else if (f == Found::NoClose)
        fail(r, -1004, kNoClose);
    else if (v.find('.') == std::string_view::npos)
        fail(r, -1009, "Invalid QAURVEL Version Info");
    else
        return true;
    return false;
}

int section_block(std::string_view block, Csection_t& s) {
    size_t pos = 0;
    std::string_view name, value;
    if (element(block, pos, "Section_Name", name) != Found::Value) return -1;
    if (element(block, pos, "Section_Value", value) != Found::Value) return -1;
    s.section_name = decoded(name);
    s.section_value = decoded(value);
    return 0;
}

// All five leading fields must be present and closed, in this order, before any is converted; an
// empty one still counts as present.
int document_block(std::string_view block, Cdocument_t& d) {
    size_t pos = 0;
    std::string_view id, tid, sid, weight, key;
    for (auto [name, out] : {std::pair<const char*, std::string_view*>{"Document_Id", &id},
                             {"Table_Id", &tid},
                             {"Server_Id", &sid},
                             {"Weight", &weight},
                             {"Primary_Key", &key}})
        if (element(block, pos, name, *out) != Found::Value) return -1;
    d.document_id = static_cast<uint32_t>(Conversion::StrToInt(std::string(id)));
    d.table_id = static_cast<int16_t>(Conversion::StrToInt(std::string(tid)));
    d.server_id = static_cast<int16_t>(Conversion::StrToInt(std::string(sid)));
    d.weight = static_cast<float>(Conversion::StrToDouble(std::string(weight)));
    d.primary_key = decoded(key);
    for (;;) {
        std::string_view inner;
        const Found f = element(block, pos, "Section", inner);
        // A missing or empty section ends the list normally, while one that is opened but not
        // closed rejects the whole document.
        if (f == Found::NoOpen || (f == Found::Value && inner.empty())) return 0;
        if (f == Found::NoClose) return -1;
        Csection_t s;
        if (section_block(inner, s) != 0) return -1;
        d.sections.push_back(std::move(s));
    }
}

// Reads the document blocks from pos; false when a block was cut off.
bool documents(std::string_view text, size_t& pos, std::vector<Cdocument_t>& out, bool top, Cparameter_t& r) {
    for (;;) {
        std::string_view inner;
        const Found f = element(text, pos, "Document", inner);
        if (f == Found::NoOpen) return true;
        if (f == Found::NoClose) {
            if (top) fail(r, -1004, kNoClose);
            return !top;
        }
        if (inner.empty()) return true;
        Cdocument_t d;
        // A document that fails to parse is left out and the loop goes on, since pos already lies
        // past its closing tag.
        if (document_block(inner, d) == 0) out.push_back(std::move(d));
    }
}

// A result of 0 may mean a partly filled group: a missing or empty count or key stops the reading
// early, and the caller still keeps the group. Only an unclosed key, or an estimate that is
// missing or unclosed, returns -1 and drops it.
int group_block(std::string_view block, Cdocument_group_t& g) {
    size_t pos = 0;
    std::string_view v;
    Found f = element(block, pos, "Df_Per_Group", v);
    if (f != Found::Value || v.empty()) return 0;
    g.df_per_group = static_cast<uint32_t>(Conversion::StrToInt(std::string(v)));
    f = element(block, pos, "Group_By_Key", v);
    if (f == Found::NoClose) return -1;
    if (f == Found::NoOpen || v.empty()) return 0;
    g.group_by_key = decoded(v);
    f = element(block, pos, "Estimated_Df_Per_Group", v);
    if (f != Found::Value) return -1;
    if (v.empty()) return 0;
    g.estimated_df_per_group = static_cast<uint32_t>(Conversion::StrToInt(std::string(v)));
    g.documents.clear();
    // With top false nothing is reported, so this record only satisfies the signature; an unclosed
    // document ends the list and those already read stay.
    Cparameter_t unused;
    documents(block, pos, g.documents, false, unused);
    return 0;
}

}  // namespace

int ParseBulkResultDocuments(const char* answer, Cparameter_t& record) {
    if (!answer) return 0;
    const std::string_view text(answer);
    size_t pos = 0;
    if (!version_ok(text, pos, record)) return 0;
    // Cleared only after the version check, so a refused answer leaves the earlier documents in
    // place.
    record.documents.clear();
    documents(text, pos, record.documents, true, record);
    return 0;
}

int ParseBulkGroupBy(const char* answer, Cparameter_t& record) {
    if (!answer) return 0;
    const std::string_view text(answer);
    size_t pos = 0;
    if (!version_ok(text, pos, record)) return 0;
    // The order matters, as each search starts where the last one ended. The first name that is
    // missing, unclosed or empty ends the parse: the fields read before it stay set, and the old
    // document_groups are not cleared.
    const char* names[] = {"Set_ID", "Total_Df", "Estimated_Total_Df", "Extended_Query"};
    for (const char* name : names) {
        std::string_view v;
        const Found f = element(text, pos, name, v);
        if (f == Found::NoOpen) return 0;
        if (f == Found::NoClose) {
            fail(record, -1004, kNoClose);
            return 0;
        }
        if (v.empty()) return 0;
        const std::string n = name;
        if (n == "Set_ID")
            record.set_id = static_cast<uint32_t>(Conversion::StrToInt(std::string(v)));
        else if (n == "Total_Df")
            record.total_df = static_cast<uint32_t>(Conversion::StrToInt(std::string(v)));
        else if (n == "Estimated_Total_Df")
            record.estimated_total_df = static_cast<uint32_t>(Conversion::StrToInt(std::string(v)));
        else
            record.extended_query = decoded(v);
    }
    record.document_groups.clear();
    for (;;) {
        std::string_view inner;
        const Found f = element(text, pos, "Document_Group", inner);
        if (f == Found::NoOpen) return 0;
        if (f == Found::NoClose) {
            fail(record, -1004, kNoClose);
            return 0;
        }
        if (inner.empty()) return 0;
        Cdocument_group_t g;
        // A rejected group is skipped and the scan continues with the next one.
        if (group_block(inner, g) == 0) record.document_groups.push_back(std::move(g));
    }
}
