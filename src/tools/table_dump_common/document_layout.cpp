/*
 * Turns one document, given as a list of sections, into tagged text, CSV or XML. Each writer takes
 * the cleared per-thread buffer, appends the sections that layout_keeps lets through, passes the
 * values through the optional EUC-KR conversion, and gives the finished text to the stream in a
 * single write. The writers share that buffer, so on one thread a document must be finished before
 * the next is begun.
 */
#include "document_layout.h"

#include "share/iconv_str.h"
#include "share/string_util.h"

bool layout_keeps(const LayoutOptions& o, const std::string& name) {
    return o.sys_dates || (name != "SYS.CDATE" && name != "SYS.UDATE");
}

std::string layout_value(const LayoutOptions& o, const std::string& value) {
    return o.euckr ? UECONVCODE(value) : value;
}

namespace {

// The fallback result goes after whatever text already holds, so this relies on a failed
// AppendUtf8AsEucKr leaving no partial output behind.
void append_value(const LayoutOptions& o, const std::string& value, std::string& text) {
    if (!o.euckr)
        text += value;
    else if (AppendUtf8AsEucKr(value, text) < 0)
        text += UECONVCODE(value);  // its failure reported
}

// Each document is gathered in this text and handed to the stream whole.
std::string& document_text() {
    // Kept between documents so that its grown capacity is reused; the reference is good until the
    // next call on the same thread, which empties it.
    thread_local std::string text;
    text.clear();
    return text;
}

void put(std::ostream& out, const std::string& text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

}  // namespace

void write_tagged(std::ostream& out, const std::string& delimiter, const std::vector<section_t>& doc,
                  const LayoutOptions& o) {
    std::string& text = document_text();
    text.append(delimiter).append("\n");
    for (const section_t& s : doc) {
        // Emptiness is judged on the stored value, before any conversion.
        if (!layout_keeps(o, s.secName) || (o.skip_empty && s.secVal.empty())) continue;
        text += '#';
        if (o.lowercase) {
            // Lowered in a copy, because the caller's document is const.
            std::string name = s.secName;
            StringUtil::ToLowerCase(name);
            text += name;
        } else {
            text += s.secName;
        }
        text += '=';
        append_value(o, s.secVal, text);
        text += '\n';
    }
    text += '\n';
    put(out, text);
}

// skip_empty is not consulted here: an empty value is still written as "" so that the later
// columns keep their places. A value a"b comes out as "a""b".
void write_csv(std::ostream& out, const std::vector<section_t>& doc, const LayoutOptions& o) {
    std::string& text = document_text();
    bool first = true;
    std::string doubled;
    for (const section_t& s : doc) {
        if (!layout_keeps(o, s.secName)) continue;
        // Depends on what was written, not on the position in doc, so a dropped first section
        // leaves no leading comma.
        if (!first) text += ',';
        text += '"';
        if (!o.euckr) {
            append_csv_format(text, s.secVal);
        } else if (s.secVal.find('"') == std::string::npos) {
            append_value(o, s.secVal, text);
        } else {
            doubled = s.secVal;
            convert_csv_format(doubled);  // doubled before the conversion: '"' is one byte in both
            append_value(o, doubled, text);
        }
        text += '"';
        first = false;
    }
    text += '\n';
    put(out, text);
}

// The indent goes before the element lines only; a line break inside a value is followed directly
// by the rest of the value. The tail joins the same write as the document.
void write_xml(std::ostream& out, const std::string& table, const std::vector<section_t>& doc, const LayoutOptions& o,
               const std::string& tail) {
    std::string& text = document_text();
    text.append(o.indent).append("<DOCUMENT action=\"insert\" table=\"").append(table).append("\">\n");
    for (const section_t& s : doc) {
        if (!layout_keeps(o, s.secName) || (o.skip_empty && s.secVal.empty())) continue;
        text.append(o.indent).append("<").append(s.secName).append(">");
        append_value(o, s.secVal, text);
        text.append("</").append(s.secName).append(">\n");
    }
    text.append(o.indent).append("</DOCUMENT>\n").append(tail);
    put(out, text);
}
