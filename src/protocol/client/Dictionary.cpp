// The client's query-expansion dictionary.
#include "protocol/Dictionary.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "protocol/ClientLIB.h"
#include "share/Conversion.h"

using namespace xercesc;

namespace {

// Byte-wise comparison as unsigned values (std::string compares chars,
// which are signed here).
int compareBytes(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common prefix the shorter string sorts first, so "car" comes before "cart".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The descendants of an element with the given tag, in document order.
template <class Root, class Visit>
void eachElement(Root* root, const XMLCh* tag, Visit visit) {
    DOMNodeList* list = root->getElementsByTagName(tag);
    for (XMLSize_t i = 0; list != nullptr && i < list->getLength(); ++i) {
        if (auto* e = dynamic_cast<DOMElement*>(list->item(i))) visit(e);
    }
}

}  // namespace

// Full order of the entries: headword bytes first, then level. Synonyms are not compared, so
// entries that share a word and a level are equivalent.
bool compareWordItem(const _WordItem& a, const _WordItem& b) {
    const int c = compareBytes(a.word, b.word);
    return c != 0 ? c < 0 : a.level < b.level;
}

// Ignores the level, and is still usable on entries sorted by compareWordItem: that order keeps
// one word's entries together, whatever their levels.
bool compareWordItemName(const _WordItem& a, const _WordItem& b) { return compareBytes(a.word, b.word) < 0; }

std::ostream& operator<<(std::ostream& out, const _WordItem& item) {
    return out << item.word << ' ' << item.level << ' ' << item.synonym;
}

// Extraction skips any whitespace, so the line breaks that Dictionary::write puts between entries
// need no handling of their own.
std::istream& operator>>(std::istream& in, _WordItem& item) { return in >> item.word >> item.level >> item.synonym; }

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;

// The result is UTF-8 whatever the second argument says, since that parameter is unnamed and
// unused. Null text gives an empty string.
std::string Dictionary::transLocalCode(const XMLCh* text, std::string) {
    if (text == nullptr) return {};
    TranscodeToStr utf8(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

// The sort is stable so that synonyms of the same word and level stay in the order they were
// added, which is the order expand appends them in. Both searches in expand need this sort to have
// run.
void Dictionary::sortEntries() { std::stable_sort(m_entries.begin(), m_entries.end(), compareWordItem); }

// Adds one entry for each Synonym below a Level below a named Word, so a word with two levels of
// three synonyms gives six entries. Entries already held are kept. A parser failure returns the
// parser's own code; a parse that succeeds without yielding a root element returns -1.
int Dictionary::load(const std::string& path) {
    const int rc = m_parser.CallXercesXMLParser(path.c_str(), "XML_FILE");
    DOMDocument* doc = rc == 0 ? m_parser.GetDocument() : nullptr;
    if (rc != 0 || doc == nullptr || doc->getDocumentElement() == nullptr) {
        std::cerr << "DOM Parser Error!!" << std::endl;
        return rc != 0 ? rc : -1;
    }
    m_encoding = doc->getXmlEncoding() != nullptr ? transLocalCode(doc->getXmlEncoding(), "") : "";
    std::vector<DOMElement*> words;
    eachElement(doc, u"Word", [&](DOMElement* e) { words.push_back(e); });
    for (DOMElement* word : words) {
        // A word without a name has nothing to be looked up by.
        if (!word->hasAttribute(u"name")) continue;
        const std::string headword = transLocalCode(word->getAttribute(u"name"), m_encoding);
        eachElement(word, u"Level", [&](DOMElement* level) {
            const int number = Conversion::StrToInt(transLocalCode(level->getAttribute(u"no"), m_encoding));
            eachElement(level, u"Synonym", [&](DOMElement* synonym) {
                DUAttribute attributes;
                m_parser.GetAttributes(synonym, attributes, m_encoding);
                m_entries.push_back({headword, number, attributes.getValue("VALUE")});
            });
        });
    }
    sortEntries();
    return 0;
}

// With no entries it returns 0 before opening the path, so an existing file there is not
// truncated. Otherwise the first line is the count, followed by one entry per line with no line
// break after the last.
int Dictionary::write(const std::string& path) {
    if (m_entries.empty()) return 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "File open error ! (" << path << ")" << std::endl;
        return -1;
    }
    out << m_entries.size() << '\n';
    for (size_t i = 0; i < m_entries.size(); ++i) {
        out << m_entries[i];
        if (i + 1 < m_entries.size()) out << '\n';
    }
    return 0;
}

int Dictionary::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    // The count is only a hint of what follows; nothing is sized by it.
    unsigned long long count = 0;
    // An empty file, or one that does not start with a number, adds nothing and still counts as
    // success; only a file that cannot be opened gives -1.
    if (!(in >> count)) return 0;
    _WordItem item;
    while (in >> item) m_entries.push_back(item);
    // The entries read are appended to those already held, so the whole list has to be put in
    // order again.
    sortEntries();
    return 0;
}

// The whole query text is the lookup key; it is not split into words, and without a match it stays
// as it was. With entries "car 1 auto" and "car 2 vehicle", the query "car" becomes "car auto
// vehicle" for empty levels and "car vehicle" for levels {2}.
int Dictionary::expand(std::string& query, const std::vector<int>& levels) {
    std::string result = query;
    _WordItem key;
    key.word = query;
    auto append = [&](std::pair<std::vector<_WordItem>::const_iterator, std::vector<_WordItem>::const_iterator> r) {
        for (auto it = r.first; it != r.second; ++it) result += " " + it->synonym;
    };
    if (levels.empty()) {
        append(std::equal_range(m_entries.cbegin(), m_entries.cend(), key, compareWordItemName));
    } else {
        // Levels are taken in the caller's order, and a level listed twice appends its synonyms
        // twice.
        for (int level : levels) {
            key.level = level;
            append(std::equal_range(m_entries.cbegin(), m_entries.cend(), key, compareWordItem));
        }
    }
    query = result;
    return 0;
}

// Reads the dictionary from the path on every call. If that fails, the query is left untouched.
int ClientLIB::ExpandQuery(const std::string& path, std::string& query, const std::vector<int>& levels) {
    Dictionary dictionary;
    const int rc = dictionary.read(path);
    if (rc != 0) return rc;
    return dictionary.expand(query, levels);
}
