// The texts a result set keeps beside its hits and the reading of a set's
// meta information.
//
// Section-list text: the entry count and ';', then per entry its name, ';',
// its value and ';' ("2;BODY;the;BODY;of;").
// Highlight-term text: the count and ';', then per entry the name, ';', the
// value, ';', the index type code as one raw byte, ';', the Hanja-to-Hangul
// flag (0 or 1) and ';'.
// A ';' or '\' inside a field is escaped with '\' (redo_fields.h); empty
// fields vanish when read.
#include <cctype>
#include <iostream>

#include "redo_fields.h"
#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

int Redo::Serializer(const std::vector<section_t>& list, std::string& text) {
    text.clear();
    redo_fields::put(text, std::to_string(list.size()));
    for (const section_t& s : list) {
        redo_fields::put(text, s.secName);
        redo_fields::put(text, s.secVal);
    }
    return 0;
}

int Redo::Serializer(const std::vector<high_section_t>& list, std::string& text) {
    text.clear();
    redo_fields::put(text, std::to_string(list.size()));
    for (const high_section_t& h : list) {
        redo_fields::put(text, h.secName);
        redo_fields::put(text, h.secVal);
        redo_fields::put(text, std::string(1, static_cast<char>(h.idxType)));
        redo_fields::put(text, h.useHanjaToHangul ? "1" : "0");
    }
    return 0;
}

int Redo::Deserializer(const std::string& text, std::vector<section_t>& list) {
    const std::vector<std::string> f = redo_fields::split(text);
    long count = 0;
    if (f.empty() || !redo_fields::number(f[0], count)) return 0;
    for (long long i = 0; i < count && 2 + 2 * static_cast<std::size_t>(i) < f.size(); ++i)
        list.emplace_back(f[1 + 2 * i], f[2 + 2 * i]);
    return 0;
}

int Redo::Deserializer(const std::string& text, std::vector<high_section_t>& list) {
    const std::vector<std::string> f = redo_fields::split(text);
    long count = 0;
    if (f.empty() || !redo_fields::number(f[0], count)) return 0;
    // A text that ends before its announced entries is read as far as whole
    // entries go.
    for (long long i = 0; i < count && 4 + 4 * static_cast<std::size_t>(i) < f.size(); ++i) {
        const std::string& type = f[3 + 4 * i];
        unsigned char code = IDX_DO_NOT_INDEX;
        for (char c : type)
            if (!std::isspace(static_cast<unsigned char>(c))) {
                code = static_cast<unsigned char>(c);
                break;
            }
        long flag = 0;
        redo_fields::number(f[4 + 4 * i], flag);
        list.emplace_back(f[1 + 4 * i], f[2 + 4 * i], code, flag != 0);
    }
    return 0;
}

int Redo::MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                   int& spaceOption) {
    unsigned total = 0, estimated = 0;
    std::string key, userQuery, stops, terms;
    int rc = sm->Set_meta(setNum, total, estimated, key, userQuery, stops, terms);
    if (rc != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    int expansion = 0, single = 0;
    bool recent = false;
    return DeIRSetKey(key, modelName, tables, spaceOption, expansion, single, recent, query);
}

int Redo::MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                   std::string& extendQuery, std::vector<section_t>& stopWords, std::vector<high_section_t>& highTerms,
                   int& spaceOption, int& expansion, int& singleChar, bool& recent, std::uint32_t& total,
                   std::uint32_t& estimated) {
    unsigned t = 0, e = 0;
    std::string key, stops, terms;
    int rc = sm->Set_meta(setNum, t, e, key, query, stops, terms);
    if (rc != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    total = t;
    estimated = e;
    Deserializer(stops, stopWords);
    Deserializer(terms, highTerms);
    return DeIRSetKey(key, modelName, tables, spaceOption, expansion, singleChar, recent, extendQuery);
}

int Redo::MetaInfo(const q_rec_t& setNum, std::string& query, std::string& extendQuery,
                   std::vector<section_t>& stopWords, std::vector<high_section_t>& highTerms, int& spaceOption) {
    unsigned estimated = 0;
    std::string key, stops, terms;
    int rc = sm->Set_meta(setNum, estimated, key, query, stops, terms);
    if (rc != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    Deserializer(stops, stopWords);
    Deserializer(terms, highTerms);
    int model = 0, expansion = 0, single = 0;
    bool recent = false;
    std::vector<std::string> tables;
    return DeIRSetKey(key, model, tables, spaceOption, expansion, single, recent, extendQuery);
}
