// Fixed-width snapshot of a node's system sections.
#include "reru/sys_section.h"

#include <cstring>

namespace {

// Clears the field and copies at most its room; true when all of `text` fit.
template <std::size_t N>
bool put_field(char (&field)[N], const std::string& text) {
    // The last byte stays zero, so the field can be read back as a C string. With a field of 4
    // bytes, "abcd" is stored as "abc" and the result is false.
    std::memset(field, 0, N);
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    return n == text.size();
}

}  // namespace

namespace reru {

// Reru::XmlIDConversion shifts the value of each section named here when it renumbers a node, so
// only sections holding node ids belong in the list.
bool is_link_section(const std::string& name) {
    return name == SYS_PARENT || name == SYS_PREVIOUS || name == SYS_NEXT || name == SYS_FIRSTCHILD;
}

}  // namespace reru

// Makes every field an empty string. This is valid only while the type holds plain data, without
// virtual functions or members that have constructors.
sys_section_t::sys_section_t() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// As in the other setters, false means the cut text has already been stored.
bool sys_section_t::set_identity(const std::string& id) { return put_field(recid, id); }

bool sys_section_t::set_merge(const std::string& m) { return put_field(merge, m); }

bool sys_section_t::set_date(const std::string& d) { return put_field(date, d); }

// Both fields are written before the results are combined; a direct && would skip the tail when
// the header is cut.
bool sys_section_t::set_path(const std::string& h, const std::string& t) {
    const bool a = put_field(header, h);
    const bool b = put_field(tail, t);
    return a && b;
}

bool sys_section_t::set_vocation(const std::string& ty, const std::string& lv) {
    const bool a = put_field(type, ty);
    const bool b = put_field(level, lv);
    return a && b;
}

bool sys_section_t::set_affinity(const std::string& p, const std::string& prev, const std::string& nx,
                                 const std::string& fc, const std::string& ord) {
    // put_field stands left of && so that it runs even after an earlier field was cut.
    bool ok = put_field(parent, p);
    ok = put_field(previous, prev) && ok;
    ok = put_field(next, nx) && ok;
    ok = put_field(firstchild, fc) && ok;
    ok = put_field(order, ord) && ok;
    return ok;
}

// Returns a copy of the text up to its first zero byte. A field not set yet gives an empty string,
// an unknown name NO_SYS_SECTION.
std::string sys_section_t::value(const std::string& n) const {
    using namespace reru;
    if (n == SYS_RECID) return recid;
    if (n == SYS_MERGE) return merge;
    if (n == SYS_HEADER) return header;
    if (n == SYS_TAIL) return tail;
    if (n == SYS_TYPE) return type;
    if (n == SYS_LEVEL) return level;
    if (n == SYS_PARENT) return parent;
    if (n == SYS_PREVIOUS) return previous;
    if (n == SYS_NEXT) return next;
    if (n == SYS_FIRSTCHILD) return firstchild;
    if (n == SYS_ORDER) return order;
    if (n == SYS_DATE) return date;
    return NO_SYS_SECTION;
}
