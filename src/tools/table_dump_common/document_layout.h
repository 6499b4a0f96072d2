// The three document layouts of the table dumps, as the loaders read them
// back: tagged text (a delimiter line, "#" name "=" value lines, an empty
// line), CSV (every value quoted with its quotes doubled, one record a line)
// and document groups (XML elements named after the sections, values as
// stored, unescaped). Values may hold line breaks; none is changed.
//
// Stateless; each document is handed whole to the stream it is given.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "qsm/section_t.h"

struct LayoutOptions {
    bool euckr = false;       // values converted from UTF-8 to EUC-KR
    bool sys_dates = true;    // "SYS.CDATE" and "SYS.UDATE" written
    bool skip_empty = false;  // empty values left out (tagged text, XML)
    bool lowercase = false;   // section names in lower case (tagged text)
    std::string indent;       // before each XML line of a document
};

// Whether a section of that name is written under the options.
bool layout_keeps(const LayoutOptions& o, const std::string& name);
// The value of a section as written (converted when euckr).
std::string layout_value(const LayoutOptions& o, const std::string& value);

void write_tagged(std::ostream& out, const std::string& delimiter, const std::vector<section_t>& doc,
                  const LayoutOptions& o);
void write_csv(std::ostream& out, const std::vector<section_t>& doc, const LayoutOptions& o);
// "<DOCUMENT action=\"insert\" table=\"" table "\">", the section elements,
// "</DOCUMENT>", each line after the options' indent; then `tail` (the
// text after the closing tag's line end).
void write_xml(std::ostream& out, const std::string& table, const std::vector<section_t>& doc, const LayoutOptions& o,
               const std::string& tail);
