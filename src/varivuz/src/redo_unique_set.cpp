// A set derived from a stored set that keeps one hit per distinct value of
// some sections (the first hit of each value in value order).
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/engine_state.h"

int Redo::UniqueSet(const q_rec_t& setNum, const std::vector<std::string>& sections, q_rec_t& newSetNum,
                    std::uint32_t& total) {
    int model = 0, space = 0, expansion = 0, single = 0;
    bool recent = false;
    std::vector<std::string> tables;
    std::string query, extendQuery;
    std::vector<section_t> stopWords;
    std::vector<high_section_t> highTerms;
    std::uint32_t srcTotal = 0, srcEstimated = 0;
    int rc = MetaInfo(setNum, model, tables, query, extendQuery, stopWords, highTerms, space, expansion, single, recent,
                      srcTotal, srcEstimated);
    if (rc != 0) return rc;
    std::string names;
    // The names go into the key in the order given, so the same sections in another order make a
    // different key.
    for (const std::string& s : sections) names += s + " ";
    std::string key;
    IRSetKey(model, tables, 0, 0, 0.0, extendQuery, space, expansion, single, recent, key, setNum, names);
    unsigned found = 0, estimated = 0;
    // The key carries the source set's number and the section names, so repeating a request finds
    // the set stored earlier and skips the sort.
    rc = sm->Set_find(key, newSetNum, found, estimated);
    total = found;
    if (rc == 0 && newSetNum != 0) return 0;
    // Code -8105, like success with set number 0, means there is nothing to reuse, and the set is
    // built below.
    if (rc != 0 && rc != -8105) return rc;

    std::string srcKey, stopText, termText;
    if ((rc = sm->Set_meta(setNum, estimated, srcKey, query, stopText, termText)) != 0) return rc;
    std::vector<set_post_t> hits;
    if ((rc = sm->Set_read(setNum, estimated, hits)) != 0) return rc;
    const auto read = static_cast<std::uint32_t>(hits.size());
    // The limit is tested on the hits read, before duplicates are removed, since all of them have
    // to be sorted.
    if ((rc = CheckingLimitedSortSize(read)) != 0) return rc;
    std::vector<set_post_t> unique;
    if ((rc = SortStringSectionByOrder(hits, sections, false, unique, true)) != 0) return rc;
    total = static_cast<std::uint32_t>(unique.size());
    // With 100 hits read and 40 distinct values, total is 40 while the store also receives 100 as
    // the number read.
    return sm->Set_insert(key, query, read, unique, stopText, termText, newSetNum);
}
