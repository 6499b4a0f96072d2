#include "document_layout.h"

#include "share/iconv_str.h"
#include "share/string_util.h"

bool layout_keeps(const LayoutOptions& o, const std::string& name) {
    return o.sys_dates || (name != "SYS.CDATE" && name != "SYS.UDATE");
}

std::string layout_value(const LayoutOptions& o, const std::string& value) {
    return o.euckr ? UECONVCODE(value) : value;
}

void write_tagged(std::ostream& out, const std::string& delimiter, const std::vector<section_t>& doc,
                  const LayoutOptions& o) {
    out << delimiter << '\n';
    for (const section_t& s : doc) {
        if (!layout_keeps(o, s.secName) || (o.skip_empty && s.secVal.empty())) continue;
        std::string name = s.secName;
        if (o.lowercase) StringUtil::ToLowerCase(name);
        out << '#' << name << '=' << layout_value(o, s.secVal) << '\n';
    }
    out << '\n';
}

void write_csv(std::ostream& out, const std::vector<section_t>& doc, const LayoutOptions& o) {
    bool first = true;
    for (const section_t& s : doc) {
        if (!layout_keeps(o, s.secName)) continue;
        std::string v = s.secVal;
        convert_csv_format(v);  // doubled before the conversion: '"' is one byte in both
        if (!first) out << ',';
        out << '"' << layout_value(o, v) << '"';
        first = false;
    }
    out << '\n';
}

void write_xml(std::ostream& out, const std::string& table, const std::vector<section_t>& doc, const LayoutOptions& o,
               const std::string& tail) {
    out << o.indent << "<DOCUMENT action=\"insert\" table=\"" << table << "\">\n";
    for (const section_t& s : doc) {
        if (!layout_keeps(o, s.secName) || (o.skip_empty && s.secVal.empty())) continue;
        out << o.indent << '<' << s.secName << '>' << layout_value(o, s.secVal) << "</" << s.secName << ">\n";
    }
    out << o.indent << "</DOCUMENT>\n" << tail;
}
