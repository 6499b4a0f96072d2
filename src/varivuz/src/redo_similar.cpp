// Similar-document retrieval: the model (a stored document, given section
// values or a parsed user profile) turned into weighted query nodes,
// evaluated by a vector model and stored as a result set under its key, so
// that a repeated request is answered from the store.
#include <iostream>
#include <new>

#include "hit_ranking.h"
#include "redo_fields.h"
#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/VectorHash.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

// The query text of a stored-document request's key.
const char* const kSimilarQuery = "_QUARVEL_SIMILAR_SEARCH_";
// Hits sorted by weight; the rest stay behind them unsorted.
constexpr std::uint32_t kSortedHits = 2000;
// Bytes of a document text the key of SimilarKey keeps.
constexpr std::size_t kKeyTextBytes = 1024;

// The model's groups appended as one list, the heaviest first.
int collect(const ZEZORerevoVuri_v& result, std::vector<set_post_t>& hits, std::uint32_t& total,
            std::uint32_t& estimated) {
    try {
        for (const RUVEVezideViriv_e& g : result.m_groupList)
            hits.insert(hits.end(), g.m_didList.begin(), g.m_didList.end());
    } catch (const std::bad_alloc&) {
        return -2907;
    }
    rank_best(hits, kSortedHits);
    total = result.m_totalDF;
    estimated = result.m_guessingTotalDF;
    return 0;
}

// The cache lookup of a similar-document key: 1 with the set's numbers when
// a clean set answers, 0 when the set is to be evaluated, else the code.
int lookup(const std::string& key, q_rec_t& setNum, std::uint32_t& total, std::uint32_t& estimated) {
    unsigned t = 0, e = 0;
    q_rec_t found = 0;
    const int rc = sm->Set_find(key, found, t, e);
    if (rc == 0 && found != 0) {
        setNum = found;
        total = t;
        estimated = e;
        return 1;
    }
    return rc == 0 || rc == -8105 ? 0 : rc;
}

int store(Redo& redo, const std::string& key, const std::string& extendQuery, const std::uint32_t& estimated,
          const std::vector<set_post_t>& hits, const std::vector<section_t>& stopWords,
          const std::vector<high_section_t>& highs, q_rec_t& setNum) {
    std::string stopText, highText;
    redo.Serializer(stopWords, stopText);
    redo.Serializer(highs, highText);
    const int rc = sm->Set_insert(key, extendQuery, estimated, hits, stopText, highText, setNum);
    if (rc == 0) return 0;
    DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
    return -2601;
}

std::string names(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& n : list) text += n + " ";
    return text;
}

// The miss path of a model-document search: the old set's texts, the query
// the builder makes, its evaluation and the store under the key.
template <class BuildQuery>
int searchAndStore(Redo& redo, const std::string& key, const q_rec_t& oldSetNum, BuildQuery buildQuery,
                   const std::vector<std::string>& tables, const double& simValue, const short& tid, const q_rec_t& did,
                   q_rec_t& setNum, std::uint32_t& total, std::uint32_t& estimated) {
    std::string query, extendQuery;
    std::vector<section_t> stopWords;
    std::vector<high_section_t> oldHighs, highs;
    int spaceOption = 0;
    int rc = 0;
    if (oldSetNum != 0 && (rc = redo.MetaInfo(oldSetNum, query, extendQuery, stopWords, oldHighs, spaceOption)) != 0)
        return rc;
    std::vector<RureDavar> nodes;
    if ((rc = buildQuery(highs, nodes)) != 0) return rc;
    std::vector<set_post_t> hits;
    if ((rc = redo.SIR(nodes, tables, simValue, hits, total, estimated, tid, did)) != 0) return rc;
    return store(redo, key, extendQuery, estimated, hits, stopWords, highs, setNum);
}

}  // namespace

namespace {

// The evaluation step under one vector model: the model built over the
// tables' summed document count, its result taken with `resultArgs` and
// collected. A code the model throws is returned.
template <class Model, class... ResultArgs>
int evaluate(Redo& redo, const std::vector<RureDavar>& nodes, const std::vector<std::string>& tables, bool pruning,
             std::vector<set_post_t>& hits, std::uint32_t& total, std::uint32_t& estimated,
             const ResultArgs&... resultArgs) {
    redo.m_totalTableSize = tablesInfo->TotalTableSize(tables);
    int rc = redo.CheckingLimitedQuerySize(nodes);
    if (rc != 0) return rc;
    try {
        Model model(tables, nodes, static_cast<unsigned>(redo.m_totalTableSize), pruning);
        ZEZORerevoVuri_v result;
        if ((rc = model.Evaluate()) != 0 || (rc = model.Result(result, resultArgs...)) != 0) return rc;
        return collect(result, hits, total, estimated);
    } catch (int code) {
        return code;
    } catch (...) {
        return -2999;
    }
}

}  // namespace

int Redo::SIR(const std::vector<RureDavar>& nodes, const std::vector<std::string>& tables, const double& simValue,
              std::vector<set_post_t>& hits, std::uint32_t& total, std::uint32_t& estimated, const short& tid,
              const q_rec_t& did) {
    const unsigned model = did;
    return evaluate<VectorHash>(*this, nodes, tables, true, hits, total, estimated, simValue, tid, model);
}

int Redo::USIR(const std::vector<RureDavar>& nodes, const std::vector<std::string>& tables, const double& simValue,
               std::vector<set_post_t>& hits, std::uint32_t& total, std::uint32_t& estimated, const short& /*tid*/,
               const q_rec_t& /*did*/) {
    return evaluate<VectorBoolean>(*this, nodes, tables, false, hits, total, estimated, simValue);
}

int Redo::SIR(const short& tid, const q_rec_t& did, const std::vector<std::string>& requested,
              const std::vector<std::string>& sections, const double& simValue, q_rec_t& setNum, std::uint32_t& total,
              std::uint32_t& estimated, const q_rec_t& oldSetNum) {
    if (requested.empty()) return -2100;
    std::vector<std::string> tables;
    CheckingDuplicateTableList(requested, tables);
    // The sections and the old set (whose extended query the new set keeps)
    // are part of what the set answers, so they are part of its key.
    const std::string sectionText = sections.empty() ? std::string(" ") : names(sections);
    std::string key;
    IRSetKey(REDO_MODEL_VECTOR, tables, tid, did, simValue, kSimilarQuery, 0, 0, 0, true, key, oldSetNum, sectionText);
    m_totalTableSize = tablesInfo->TotalTableSize(tables);
    const int rc = lookup(key, setNum, total, estimated);
    if (rc != 0) return rc == 1 ? 0 : rc;
    const auto build = [&](std::vector<high_section_t>& highs, std::vector<RureDavar>& nodes) {
        return IndexingDocument(tid, did, tables, sections, highs, nodes);
    };
    return searchAndStore(*this, key, oldSetNum, build, tables, simValue, tid, did, setNum, total, estimated);
}

int Redo::SIR(const std::vector<section_t>& sections, const std::vector<std::string>& tables, const double& simValue,
              q_rec_t& setNum, std::uint32_t& total, std::uint32_t& estimated, const q_rec_t& oldSetNum) {
    if (sections.empty()) return -2201;
    if (tables.empty()) return -2100;
    std::string text;
    for (const section_t& s : sections) text += s.secName + s.secVal;
    std::string key;
    IRSetKey(REDO_MODEL_VECTOR, tables, 0, 0, simValue, text, 0, 0, 0, true, key, 0, " ");
    m_totalTableSize = tablesInfo->TotalTableSize(tables);
    const int rc = lookup(key, setNum, total, estimated);
    if (rc != 0) return rc == 1 ? 0 : rc;
    const auto build = [&](std::vector<high_section_t>& highs, std::vector<RureDavar>& nodes) {
        return IndexingDocument(sections, tables, highs, nodes);
    };
    return searchAndStore(*this, key, oldSetNum, build, tables, simValue, 0, 0, setNum, total, estimated);
}

int Redo::USIR(const std::vector<RureDavar>& nodes, const std::string& extendQuery,
               const std::vector<std::string>& tables, const double& simValue, q_rec_t& setNum, std::uint32_t& total,
               std::uint32_t& estimated, const q_rec_t& /*oldSetNum*/) {
    if (tables.empty()) return -2100;
    std::string key;
    IRSetKey(REDO_MODEL_VECTOR_BOOLEAN, tables, 0, 0, simValue, extendQuery, 1, 2, 0, true, key, 0, " ");
    int rc = lookup(key, setNum, total, estimated);
    if (rc != 0) return rc == 1 ? 0 : rc;
    DiagText(DiagStream::Out) << "USIR... fq:" << nodes.size() << std::endl;
    std::vector<set_post_t> hits;
    if ((rc = USIR(nodes, tables, simValue, hits, total, estimated, 0, 0)) != 0) return rc;
    return store(*this, key, extendQuery, estimated, hits, {}, {}, setNum);
}

int Redo::SimilarKey(const q_rec_t& did, const std::vector<std::string>& tables,
                     const std::vector<std::string>& sections, const double& simValue, const q_rec_t& oldSetNum,
                     std::string& key) {
    return SimilarKey(std::to_string(did), tables, sections, simValue, oldSetNum, key);
}

int Redo::SimilarKey(const std::string& text, const std::vector<std::string>& tables,
                     const std::vector<std::string>& sections, const double& simValue, const q_rec_t& oldSetNum,
                     std::string& key) {
    key.clear();
    redo_fields::put(key, text.substr(0, kKeyTextBytes));
    redo_fields::put(key, names(tables));
    redo_fields::put(key, names(sections));
    redo_fields::put(key, redo_fields::real(simValue));
    redo_fields::put(key, std::to_string(oldSetNum));
    return 0;
}
