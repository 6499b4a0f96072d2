// The result-set key text and its reader.
#include <iostream>

#include "redo_fields.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

// Writes twelve fields in a fixed order, plus a thirteenth when user weights exist. The claim and
// the lookup in the set store both go by this text, so anything that changes a retrieval's result
// has to be in it. DeIRSetKey picks fields by position, so a new field may only go at the end.
int Redo::IRSetKey(const int& modelName, const std::vector<std::string>& tables, const short& tid, const q_rec_t& did,
                   const double& simValue, const std::string& query, const int& spaceOption, const int& expansion,
                   const int& singleChar, const bool& recent, std::string& key, const q_rec_t& setNum,
                   const std::string& sections) {
    using redo_fields::put;
    key.clear();
    put(key, std::to_string(modelName));
    std::string names;
    // Tables T1 and T2 give "T1 T2 ", with a blank after the last name too.
    for (const std::string& t : tables) names += t + " ";
    put(key, names);
    put(key, std::to_string(tid));
    put(key, std::to_string(did));
    put(key, redo_fields::real(simValue));
    put(key, query);
    put(key, std::to_string(spaceOption));
    put(key, std::to_string(expansion));
    put(key, std::to_string(singleChar));
    put(key, recent ? "1" : "0");
    put(key, std::to_string(setNum));
    put(key, sections);
    // Results under different user profiles are stored apart.
    if (tablesInfo != nullptr && !tablesInfo->m_userKeywordWeight.empty()) {
        std::string weights;
        for (const auto& [k, w] : tablesInfo->m_userKeywordWeight)
            weights += k + " " + redo_fields::real(w.Weight) + " ";
        // Put last so that positions 0 to 11 mean the same with or without weights.
        put(key, weights);
    }
    return 0;
}

// Recovers only what its outputs name; the ids, similarity value, set number, sections and weights
// stay in the key.
int Redo::DeIRSetKey(const std::string& key, int& modelName, std::vector<std::string>& tables, int& spaceOption,
                     int& expansion, int& singleChar, bool& recent, std::string& query) {
    const std::vector<std::string> f = redo_fields::split(key);
    long model = 0, space = 0, exp = 0, single = 0, rec = 0;
    // The numbers are parsed into locals first, so a malformed key returns -2905 with the outputs
    // untouched.
    if (f.size() < 12 || !redo_fields::number(f[0], model) || !redo_fields::number(f[6], space) ||
        !redo_fields::number(f[7], exp) || !redo_fields::number(f[8], single) || !redo_fields::number(f[9], rec)) {
        DiagText(DiagStream::Out) << "Error:" << __FILE__ << ":" << __LINE__ << std::endl;
        return -2905;
    }
    modelName = static_cast<int>(model);
    // A name counts only when a blank follows it, as the writer puts it.
    std::size_t from = 0;
    // For "T1 T2 " the blanks at 2 and 5 yield T1 and T2. Names are appended to tables, and a
    // doubled blank adds no empty name.
    for (std::size_t at; (at = f[1].find(' ', from)) != std::string::npos; from = at + 1)
        if (at > from) tables.push_back(f[1].substr(from, at - from));
    query = f[5];
    spaceOption = static_cast<int>(space);
    expansion = static_cast<int>(exp);
    singleChar = static_cast<int>(single);
    recent = rec == 1;
    return 0;
}
