// Section metadata for the query parser.
#include "query/MetaReru.h"
#include "share/diagnostics.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Names with their lengths known, so that a lookup compares the length
// first and no name is measured at every call (a section's type is looked
// up several times for every query).
struct IndexTypeRow {
    // The views point at string literals, which live as long as the program.
    std::string_view text;
    unsigned char code;
};

const IndexTypeRow kIndexTypes[] = {
    {"DO_NOT_INDEX", 101},    {"INDEX_AS_IS", 102}, {"INDEX_AS_NUMERIC", 103}, {"INDEX_BY_TOKEN", 104},
    {"INDEX_BY_CHAR", 105},   {"INDEX_BY_MA", 106}, {"INDEX_AS_IS_MA", 107},   {"INDEX_BY_MIX_CHAR", 112},
    {"INDEX_BY_MIX_MA", 113}, {"INDEX_DNA", 116},   {"INDEX_TRDNA", 117},      {"INDEX_PROTEIN", 118},
};

// The indexing fields that basic and virtual sections share.
template <class Section>
void fill_options(const Section& s, MetaSection& out) {
    MetaReru::str2IndexerType(s.idxType, out.idxType);
    out.stemming = s.stemming;
    out.hanja = s.hanja;
    out.stopword = s.stopword;
    out.indexBigram = s.indexBigram;
    out.delimchars = s.delimstring;
    out.delchars = s.delstring;
    out.idxStartPosition = s.idxStartPosition;
    out.idxEndPosition = s.idxEndPosition;
}

}  // namespace

// Looks a section up by name, first among those already found, then in the schema's basic, virtual
// and union sections in that order. If a name occurs in more than one kind, the earlier kind wins.
// A hit is built once and kept in m_found, and the pointer returned leads into that store, so it
// must not outlive this object. A miss gives nullptr and is not remembered, so the schema is
// searched again next time.
const MetaSection* MetaReru::FindMetaSection(const std::string& name) const {
    for (const MetaSection& m : m_found)
        if (m.secName == name) return &m;
    MetaSection out;
    bool found = false;
    for (const Basic_Section& b : m_table_schema->BS) {
        if (name != b.secName) continue;
        out.secType = QP_SEC_BASIC;
        fill_options(b, out);
        found = true;
        break;
    }
    for (std::size_t i = 0; !found && i < m_table_schema->VS.size(); ++i) {
        const Virtual_Section& v = m_table_schema->VS[i];
        if (name != v.virsecName) continue;
        out.secType = QP_SEC_VIRTUAL;
        out.srcSecName = v.secList;
        fill_options(v, out);
        found = true;
    }
    // A union section has no indexing fields copied: they keep the defaults of MetaSection, and
    // callers have to go to the sections in incSecName.
    for (std::size_t i = 0; !found && i < m_table_schema->US.size(); ++i) {
        const Union_Section& u = m_table_schema->US[i];
        if (name != u.unisecName) continue;
        out.secType = QP_SEC_UNION;
        out.incSecName = u.secList;
        found = true;
    }
    if (!found) return nullptr;
    // The name is the key of the m_found search above, so it has to be set before the entry is
    // stored.
    out.secName = name;
    return &m_found.emplace_back(std::move(out));
}

// Copies the entry for callers that want their own. On a miss, out is cleared, so no values of an
// earlier lookup remain in it.
int MetaReru::GetMetaSection(const std::string& name, MetaSection& out) const {
    const MetaSection* found = FindMetaSection(name);
    if (found == nullptr) {
        out.clear();
        return -1;
    }
    out = *found;
    return 0;
}

// An unknown section counts every word as a stop word, while a section with its stopword flag off
// counts none, whatever the schema's list holds. The word is looked up exactly as given, without
// any change of case.
bool MetaReru::IsStopword(const std::string& section, const std::string& word) const {
    const MetaSection* found = FindMetaSection(section);
    if (found == nullptr) {
        DiagnoseFormat(DiagStream::Out, "ERROR: can't found GetMetaSection\n");
        return true;
    }
    const MetaSection& meta = *found;
    if (!meta.stopword) return false;
    return m_table_schema->SW.count(word) != 0;
}

int MetaReru::GetTermFrequency(const std::string&, const std::string&, int& freq) const {
    // The section and the term are ignored: the frequency is 1 for any input.
    freq = 1;
    return 0;
}

// The match is exact, including case. Unknown text is not an error: the result is still 0, and
// only the code kQueryUnknownIndexType tells the caller.
int MetaReru::str2IndexerType(const std::string& text, unsigned char& code) {
    code = kQueryUnknownIndexType;
    for (const IndexTypeRow& r : kIndexTypes)
        if (r.text == text) {
            code = r.code;  // every name is in the table once
            break;
        }
    return 0;
}

void MetaReru::PrintSchema(const Q_TABLE_SCHEMA& schema) {
    for (const Basic_Section& b : schema.BS) DiagnoseFormat(DiagStream::Out, "[basic] %s %s %s\n", b.secName, b.dataType, b.idxType);
    for (const Virtual_Section& v : schema.VS) {
        DiagnoseFormat(DiagStream::Out, "[virtual] %s %s :", v.virsecName, v.idxType);
        for (const std::string& s : v.secList) DiagnoseFormat(DiagStream::Out, " %s", s.c_str());
        DiagnoseFormat(DiagStream::Out, "\n");
    }
    for (const Union_Section& u : schema.US) {
        DiagnoseFormat(DiagStream::Out, "[union] %s :", u.unisecName);
        for (const std::string& s : u.secList) DiagnoseFormat(DiagStream::Out, " %s", s.c_str());
        DiagnoseFormat(DiagStream::Out, "\n");
    }
    DiagnoseFormat(DiagStream::Out, "[primary key]");
    for (const std::string& k : schema.PK) DiagnoseFormat(DiagStream::Out, " %s", k.c_str());
    DiagnoseFormat(DiagStream::Out, "\n[stop words] %zu\n", schema.SW.size());
}
