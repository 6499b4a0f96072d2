// Section term extraction through the indexer, and the index-type helpers.
#include "share/diagnostics.h"
#include "dm/term_extraction.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "dm/data_manager.h"
#include "dm/document_map.h"
#include "share/index_type.h"

namespace {

// Stands for both a term array that could not be had and a document map that ran out of memory.
constexpr int kMakeMapError = -5301;

// The value handed to the indexer: a NUL-terminated private copy, since some
// index types trim it in place.
std::vector<char> indexer_text(const std::string& value) {
    std::vector<char> text(value.begin(), value.end());
    text.push_back('\0');
    return text;
}

// Runs the indexer over the value into the process-wide term array.
int run_indexer(const std::string& value, unsigned char code, STRUCT_OPTION_IDX& option) {
    // Each run overwrites the same array, so its terms must be used up before the next extraction
    // starts.
    POSTINFO* terms = dm_term_array();
    if (terms == nullptr) return kMakeMapError;
    return ExtractTermsInto(value, code, option, terms, IDX_MAX_TERMS);
}

int fill_container(q_rec_t docid, int n, mapContainer& index_map) {
    // With no terms the id and the count stay unset, and the container remains as the caller
    // cleared it.
    if (n <= 0) return 0;
    try {
        // The map is built aside and swapped in at the end, so running out of memory leaves
        // index_map unchanged. The count stf is that of occurrences, not of different terms: a, b,
        // a gives 3 with two keys.
        term_location_map_t terms;
        MakeDocumentMap(dm_term_array(), n, terms);
        index_map.did = docid;
        index_map.stf = static_cast<std::uint32_t>(n);
        index_map.locMap.swap(terms);
    } catch (const std::bad_alloc&) {
        Diagnose(DiagStream::Out, "make Document map..\n");
        return kMakeMapError;
    }
    return 0;
}

}  // namespace

POSTINFO* dm_term_array() {
    // Allocated on the first call and kept for the life of the process. A failed allocation is
    // kept as well, so every later call returns null too. Extractions share this array and must
    // not overlap.
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    return terms;
}

std::string JoinedSectionValue(const std::vector<section_t>& sections, const STRUCT_OPTION_IDX& option) {
    char separator = ' ';
    // The first delimiter of the section joins the values, or a blank if it has none: with ",;"
    // the values a and b become "a,b". Using a delimiter keeps the last word of one source apart
    // from the first of the next.
    if (option.dels != nullptr && option.dels[0] != '\0') separator = option.dels[0];
    std::string joined;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) joined.push_back(separator);
        joined += sections[i].secVal;
    }
    return joined;
}

int ExtractTermsInto(const std::string& value, unsigned char code, STRUCT_OPTION_IDX& option, POSTINFO* terms,
                     int capacity) {
    // An empty value gives no terms, whatever the index type: a virtual
    // section whose one source is empty is never handed to the indexer.
    if (value.empty()) return 0;
    // option belongs to the caller, so this change is still there after the return.
    if (code == IDX_REQ_BY_MIX_CHAR || code == IDX_REQ_BY_MIX_MA) option.hanja = 1110;
    if (code == IDX_REQ_AS_COUNT) {
        // Only the exact text "0" is left out; "00" goes on and is indexed as a number like any
        // other count.
        if (value == "0") return 0;
        code = IDX_REQ_AS_NUMERIC;
    }
    std::vector<char> text = indexer_text(value);
    const int n = IDX_MainProcN(code, text.data(), terms, capacity, 1, option);
    // A negative answer from the indexer is taken as no terms. A negative result of run_indexer
    // can therefore only mean that the term array is missing.
    return n > 0 ? n : 0;
}

// A key that fills its whole field may have no terminator, so the length is bounded by the field
// size.
std::string dm_term_text(const POSTINFO& term) { return std::string(term.key, strnlen(term.key, IDX_KEY_SIZE)); }

int MakeDocumentMap(const POSTINFO* postInfoList, int termCnt, term_location_map_t& docMap) {
    for (int i = 0; i < termCnt; ++i) {
        const POSTINFO& t = postInfoList[i];
        // Equal keys gather their locations under one entry, in the order of the array: a, b, a
        // gives a two locations and b one.
        docMap[dm_term_text(t)].push_back(locinfo_t::fromTerm(t.psgNum, t.wordNum));
    }
    return 0;
}

int IndexSection(q_rec_t docid, const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option,
                 mapContainer& index_map) {
    if (section.secLen < 1) return 0;
    int n = run_indexer(section.secVal, code, option);
    if (n < 0) return n;
    return fill_container(docid, n, index_map);
}

int IndexSection(q_rec_t docid, const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option,
                 mapContainer& index_map) {
    std::string value = JoinedSectionValue(sections, option);
    // The test is on the joined value: two empty sources still give one separator, which is not
    // empty and goes to the indexer, while a single empty source stops here.
    if (value.empty()) return 0;
    int n = run_indexer(value, code, option);
    if (n < 0) return n;
    return fill_container(docid, n, index_map);
}

// The terms stay in the process-wide array and only their number, or a negative code, is returned.
// The caller reads them from dm_term_array before anything else is extracted.
int ExtractTerms(const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option) {
    return section.secLen < 1 ? 0 : run_indexer(section.secVal, code, option);
}

int ExtractTerms(const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option) {
    const std::string value = JoinedSectionValue(sections, option);
    return value.empty() ? 0 : run_indexer(value, code, option);
}

// The terms are added to what doc_map already holds for other sections, instead of filling a
// container for one section.
int IndexSection(const section_t& section, unsigned char code, STRUCT_OPTION_IDX& option, document_map& doc_map) {
    if (section.secLen <= 0) return 0;
    int n = run_indexer(section.secVal, code, option);
    if (n < 0) return n;
    return doc_map.add(dm_term_array(), n);
}

int IndexSection(const std::vector<section_t>& sections, unsigned char code, STRUCT_OPTION_IDX& option,
                 document_map& doc_map) {
    std::string value = JoinedSectionValue(sections, option);
    if (value.empty()) return 0;
    int n = run_indexer(value, code, option);
    if (n < 0) return n;
    return doc_map.add(dm_term_array(), n);
}

unsigned char DataManager::str2IndexType(const std::string& keyword) {
    // 0x78 stands for any keyword the index-type table does not know.
    const int code = IndexTypeCode(keyword);
    return code == 0 ? 0x78 : static_cast<unsigned char>(code);
}

bool DataManager::idxtypeNeedLocationInfo(unsigned char code) {
    // These three types are indexed without word positions; every other code asks for them.
    return !(code == IDX_INDEX_AS_IS || code == IDX_INDEX_AS_NUMERIC || code == IDX_INDEX_AS_COUNT);
}

int DataManager::removeXmlElementTag(section_t& section) {
    std::string& v = section.secVal;
    std::size_t pos = 0;
    while (true) {
        std::size_t open = v.find('<', pos);
        if (open == std::string::npos) break;
        // A '<' with no '>' after it ends the search and stays as text, so "x<y" is unchanged.
        std::size_t close = v.find('>', open + 1);
        if (close == std::string::npos) break;
        v.erase(open, close - open + 1);
        // The search goes on where the tag stood, since the following text has moved there:
        // "a<b><i>c" becomes "a<i>c" and then "ac".
        pos = open;
    }
    // Callers test secLen for emptiness, so it has to follow the shortened value.
    section.secLen = static_cast<std::int32_t>(v.size());
    return 0;
}

int DataManager::removeXmlElementTag(std::vector<section_t>& sections) {
    // Each value is stripped by itself before any joining, so a '<' in one source cannot pair with
    // a '>' in the next and swallow the text between.
    for (section_t& s : sections) removeXmlElementTag(s);
    return 0;
}
