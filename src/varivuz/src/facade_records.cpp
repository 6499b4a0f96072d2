/*
 * Converts engine records into the records of the facade and, for sections, back again. The
 * converters append to out and keep what it already holds. For sections and documents, the const
 * overload copies its input and hands the copy to the overload that moves the strings out.
 */
#include "varivuz/facade_records.h"

#include "varivuz/index_type_names.h"

void C_Section(const std::vector<section_t>& in, std::vector<Csection_t>& out) {
    // The temporary selects the moving overload; passing in directly would call this function
    // again without end.
    C_Section(std::vector<section_t>(in), out);
}

void C_Section(std::vector<section_t>&& in, std::vector<Csection_t>& out) {
    // Built in place: a Csection_t is too large to be moved in for free.
    out.reserve(out.size() + in.size());
    for (section_t& s : in) {
        Csection_t& c = out.emplace_back();
        c.section_name = std::move(s.secName);
        c.section_value = std::move(s.secVal);
    }
}

void C_HighTerm(const std::vector<high_section_t>& in, std::vector<Csection_t>& out) {
    for (const high_section_t& h : in) {
        Csection_t c;
        c.section_name = h.secName;
        c.section_value = h.secVal;
        c.index_type = Convert2idxtype(h.idxType);
        c.hanja = h.useHanjaToHangul;
        out.push_back(std::move(c));
    }
}

// Carries back the name and value; index type and hanja flag are dropped.
void C_BackSection(const std::vector<Csection_t>& in, std::vector<section_t>& out) {
    for (const Csection_t& c : in) out.emplace_back(c.section_name, 0, c.section_value);
}

void C_Document(const std::vector<Document_t>& in, std::vector<Cdocument_t>& out) {
    C_Document(std::vector<Document_t>(in), out);
}

void C_Document(std::vector<Document_t>&& in, std::vector<Cdocument_t>& out) {
    out.reserve(out.size() + in.size());
    for (Document_t& d : in) {
        Cdocument_t& c = out.emplace_back();
        c.document_id = d.DID;
        c.table_id = d.TID;
        c.weight = static_cast<float>(d.Weight);
        c.primary_key = std::move(d.PK);
        // The move is needed although in is an rvalue reference: d is a named variable and would
        // otherwise select the copying overload.
        C_Section(std::move(d.sections), c.sections);
    }
}

void C_Knowledge(const std::vector<QDocument_t>& in, std::vector<Cknowledge_document_t>& out) {
    for (const QDocument_t& q : in) {
        Cknowledge_document_t c;
        c.knowledge_data = q.m_knowledgeData;
        c.weight = static_cast<float>(q.m_weight);
        out.push_back(std::move(c));
    }
}
