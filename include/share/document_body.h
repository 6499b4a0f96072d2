// The body of one document of a document-group file, as the import tool and
// the administration tool's XML bulk load both read it: comments removed,
// then a flat run of <NAME>value</NAME> elements. Values are taken as
// written (line breaks and nested markup included); the callers convert
// their encoding and print their own messages.
//
// A body is read whole only when nothing but blanks (space, tab, line feed,
// carriage return) stands outside its elements: text left over between or
// after the elements means that a value held the document's markup (an end
// tag of its own section, for one) and was cut there.
//
// Stateless; results are plain values owned by the caller.
#pragma once

#include <string>
#include <vector>

struct DocumentBody {
    enum Error { kNone, kUnclosedComment, kNoTagEnd, kNoEndTag, kStrayText };

    Error error = kNone;
    // The body with its comments removed (as far as they could be).
    std::string text;
    // kNoEndTag: the end tag looked for; kStrayText: the text left over
    // (its first 40 bytes).
    std::string detail;
    std::vector<std::string> names;
    std::vector<std::string> values;
};

DocumentBody ParseDocumentBody(const std::string& body);

// True when a marker line holds nothing but the markers and blanks: a line
// that holds more is a value cut at a marker it held.
bool OnlyMarkers(const std::string& line, const std::vector<std::string>& markers);
