// The retrieval engine object. A worker creates one per request and calls
// one of its operations: the retrieval with its result-set cache (IR), the
// pages, documents and meta information of stored sets, the document
// section reader, sorting and grouping of results, and the services these
// share (the set key text, the limits, query building, term extraction).
//
// Ownership: the object owns only its members. It reads the process-wide
// objects of varivuz/engine_state.h (registry, tree store, result-set store,
// memory-resident store, user-query recorder) and never opens, closes or
// frees them; tables are the registry's.
//
// Sharing: one object serves one request on one thread. The result-set
// store is shared by the server's processes; IR serialises equal
// retrievals across them through the store's claims.
//
// Every operation returns 0 or a negative code of the error table unless its
// comment says otherwise; out lists are appended to unless said otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qsm/pkentity_t.h"
#include "qsm/qsm_define.h"
#include "qsm/section_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "query/RureDavar.h"
#include "stores/set_post_t.h"
#include "varivuz/high_section_t.h"
#include "varivuz/human_net_records.h"
#include "varivuz/result_records.h"
#include "varivuz/work_records.h"

// Retrieval models (the modelName argument).
enum { REDO_MODEL_BOOLEAN = 0, REDO_MODEL_VECTOR = 1, REDO_MODEL_VECTOR_BOOLEAN = 2, REDO_MODEL_VECTOR_AND = 3 };

// The section-list name that asks for every section of a document.
#define QUARVEL_ALL_SECTIONS "_QUARVEL_ALL_SECTIONS_"

// Room a term extraction of the engine gives the indexer.
constexpr int REDO_MAX_TERMS = 100000;

class Redo {
public:
    explicit Redo(bool eachTotalDF = false);
    virtual ~Redo();

    // ---- shared services (Redo.cpp, Redo_key.cpp)
    // The result-set key: twelve fields, each followed by ';' (';' and '\'
    // inside a field escaped with '\'), then the user keyword weights in
    // force as one more field. Always 0.
    int IRSetKey(const int& modelName, const std::vector<std::string>& tables, const short& tid, const q_rec_t& did,
                 const double& simValue, const std::string& query, const int& spaceOption, const int& expansion,
                 const int& singleChar, const bool& recent, std::string& key, const q_rec_t& setNum,
                 const std::string& sections);
    // -2905 for a key without its twelve fields.
    int DeIRSetKey(const std::string& key, int& modelName, std::vector<std::string>& tables, int& spaceOption,
                   int& expansion, int& singleChar, bool& recent, std::string& query);
    int CheckingLimitedQuerySize(const std::vector<RureDavar>& nodes);
    int CheckingLimitedSortSize(const std::uint32_t& count);
    int CheckingLimitedDocListSize(const std::uint32_t& count);
    int MakeQuery(const int& modelName, const std::vector<std::string>& tables, const int& spaceOption,
                  const int& expansion, const int& singleChar, const std::string& query, std::vector<RureDavar>& nodes,
                  std::string& extendQuery, std::vector<high_section_t>& highTerms, std::vector<section_t>& stopWords);
    // Every repeated table is removed (the first stays); out replaced.
    int CheckingDuplicateTableList(const std::vector<std::string>& request, std::vector<std::string>& tables);
    bool CheckingSpecialSectionName(const std::string& text, RedoSpecialGrp_t& grp);
    int SpecialSectionParsing(const std::string& value, const RedoSpecialGrp_t& grp, std::vector<std::string>& pieces);
    // Terms of kind 1..100 that are neither verbs nor adverbs, in the
    // indexer's order: -2500 no term, -2502 more than REDO_MAX_TERMS,
    // -2907 no room for the terms.
    int UsingIDX(const std::string& text, const unsigned char& idxType, const bool& stem, const bool& hanja,
                 const bool& bigram, std::vector<std::string>& terms);
    int TableList(std::vector<std::string>& tables);  // out replaced

    // ---- section reader (Redo_sections.cpp)
    int CR(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
           const std::vector<std::string>& sections, std::vector<section_t>& doc, std::string& pk, const bool& sys);
    int SectionList(const short& tid, std::vector<Basic_Section>& bs, std::vector<Virtual_Section>& vs,
                    std::vector<Union_Section>& us);
    int SectionList(const std::string& table, std::vector<Basic_Section>& bs, std::vector<Virtual_Section>& vs,
                    std::vector<Union_Section>& us);
    int SectionInformation(const Q_TABLE_SCHEMA& schema, std::vector<Basic_Section>& bs,
                           std::vector<Virtual_Section>& vs, std::vector<Union_Section>& us);
    int PrimarySectionList(const std::string& table, std::vector<std::string>& names);
    int GetUnionSection(const Q_TABLE_SCHEMA& schema, const std::string& name, std::vector<std::string>& members);
    int SeparateByTables(const std::vector<std::string>& tables, const std::vector<std::uint32_t>& sizes,
                         std::vector<REDOGroupByTable>& groups);
    int FindMemorySection(const Q_TABLEHandler& table, const std::string& section, const q_rec_t& did,
                          std::string& value);

    // ---- result pages and documents (Redo_pages.cpp, Redo_texts.cpp)
    int DocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                     const std::vector<std::string>& sections, const bool& sys, std::vector<Document_t>& docs);
    int GetTopDocList(const q_rec_t& setNum, const std::vector<std::string>& sections, std::vector<Document_t>& docs,
                      const std::uint32_t& maxCount);
    int CR(const short& tid, const q_rec_t& did, std::vector<section_t>& doc, std::string& pk, const bool& sys);
    int CR(const std::vector<set_post_t>& hits, const std::vector<std::string>& sections, std::vector<section_t>& doc,
           const bool& sys);
    int SectionInfo(const short& tid, const q_rec_t& did, const std::vector<std::string>& sections, const bool& sys,
                    std::vector<section_t>& doc, std::string& pk);
    int FindTableInfo(const short& tid, const std::string& section, std::string& idxType, bool& stem, bool& hanja,
                      bool& bigram);
    int Serializer(const std::vector<section_t>& list, std::string& text);
    int Serializer(const std::vector<high_section_t>& list, std::string& text);
    int Deserializer(const std::string& text, std::vector<section_t>& list);
    int Deserializer(const std::string& text, std::vector<high_section_t>& list);
    int MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                 int& spaceOption);
    int MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                 std::string& extendQuery, std::vector<section_t>& stopWords, std::vector<high_section_t>& highTerms,
                 int& spaceOption, int& expansion, int& singleChar, bool& recent, std::uint32_t& total,
                 std::uint32_t& estimated);
    int MetaInfo(const q_rec_t& setNum, std::string& query, std::string& extendQuery, std::vector<section_t>& stopWords,
                 std::vector<high_section_t>& highTerms, int& spaceOption);
    // Request types 0 first page, 1 last page, 2 before the key, 3 after the
    // key, 4 the key alone; another type gives -2904.
    int PrimaryKey(const int& type, const std::string& table, const std::string& key, const int& count,
                   std::vector<std::string>& keys, std::vector<pkentity_t>& entities, short& tid);

    // ---- sorting (Redo_sort.cpp)
    int SortingSection(const q_rec_t& setNum, const std::vector<std::string>& sections, const bool& descending,
                       q_rec_t& newSetNum, std::uint32_t& total, std::uint32_t& estimated, const bool& numeric);
    int SortIntSectionByOrder(std::vector<set_post_t> hits, const std::string& section, const bool& descending,
                              std::vector<set_post_t>& sorted);
    int SortStringSectionByOrder(std::vector<set_post_t> hits, const std::vector<std::string>& sections,
                                 const bool& descending, std::vector<set_post_t>& sorted, const bool& unique);
    int IsSortKey(const std::string& source, const std::vector<std::string>& sections, const bool& descending,
                  const bool& numeric, std::string& key, bool& sameSections);
    int SortingReverseOrder(const std::string& key, const std::string& source, const std::string& query,
                            const std::string& stopWords, const std::string& terms, const std::uint32_t& estimated,
                            const std::vector<set_post_t>& hits, q_rec_t& newSetNum);

    // ---- classification, similar documents, person network, topics
    // (redo_classify.cpp, redo_similar.cpp, redo_similar_query.cpp,
    // redo_human_net.cpp, redo_topic.cpp)
    // Categories of a text from the knowledge tables' best matching
    // documents, each with its percentage of their summed weight, largest
    // first. A text without index terms answers 0 and nothing else.
    int Classify(const std::vector<std::string>& tables, const std::string& section, const std::string& query,
                 const std::uint32_t& minDF, const std::uint32_t& maxDF, const std::string& categorySection,
                 const std::string& delimiter, const std::uint32_t& topDocs, q_rec_t& setNum, std::uint32_t& hitCount,
                 std::vector<QDocument_t>& categories);
    // The set key of a classification; termText as ClassifyTermText gives
    // it. Always 0.
    int ClassifyKey(const std::vector<std::string>& tables, const std::string& section, const std::uint32_t& maxDF,
                    const std::uint32_t& minDF, const std::string& termText, std::string& key);
    // "[" count "];", every term followed by '-' ('-', ';' and '\' in a term
    // escaped with '\'), then ";".
    static std::string ClassifyTermText(const std::vector<std::string>& terms);
    static double ClassifyWeight(const std::uint32_t& queryTF, const std::uint32_t& docTF, const std::uint32_t& df,
                                 const std::uint32_t& docLength, const std::uint32_t& docCount);
    // The three names of greatest count joined with ',' (ties in no order).
    static std::string GetMaxTop3(const std::map<std::string, std::uint32_t>& counts);

    // Similar documents of a stored document (left out of the hits), of
    // given section values, or of a parsed user profile, stored as a result
    // set under their key; a stored clean set answers without evaluation.
    int SIR(const short& tid, const q_rec_t& did, const std::vector<std::string>& tables,
            const std::vector<std::string>& sections, const double& simValue, q_rec_t& setNum, std::uint32_t& total,
            std::uint32_t& estimated, const q_rec_t& oldSetNum);
    int SIR(const std::vector<section_t>& sections, const std::vector<std::string>& tables, const double& simValue,
            q_rec_t& setNum, std::uint32_t& total, std::uint32_t& estimated, const q_rec_t& oldSetNum);
    int USIR(const std::vector<RureDavar>& nodes, const std::string& extendQuery,
             const std::vector<std::string>& tables, const double& simValue, q_rec_t& setNum, std::uint32_t& total,
             std::uint32_t& estimated, const q_rec_t& oldSetNum);
    // The evaluation steps: the vector-space model (SIR, pruning on, the
    // model document left out) or the vector-boolean model (USIR); the
    // 2,000 heaviest hits first, sorted.
    int SIR(const std::vector<RureDavar>& nodes, const std::vector<std::string>& tables, const double& simValue,
            std::vector<set_post_t>& hits, std::uint32_t& total, std::uint32_t& estimated, const short& tid,
            const q_rec_t& did);
    int USIR(const std::vector<RureDavar>& nodes, const std::vector<std::string>& tables, const double& simValue,
             std::vector<set_post_t>& hits, std::uint32_t& total, std::uint32_t& estimated, const short& tid,
             const q_rec_t& did);
    // The query of a model document: one node of at most 15 weighted terms
    // per section that yields terms, and its highlight entry (highs
    // cleared first, nodes appended to); the three leading terms of each
    // section are added to the registry's user keyword weights.
    int IndexingDocument(const short& tid, const q_rec_t& did, const std::vector<std::string>& tables,
                         const std::vector<std::string>& sections, std::vector<high_section_t>& highs,
                         std::vector<RureDavar>& nodes);
    int IndexingDocument(const std::vector<section_t>& sections, const std::vector<std::string>& tables,
                         std::vector<high_section_t>& highs, std::vector<RureDavar>& nodes);
    // Key texts of a similar-document request; always 0.
    int SimilarKey(const q_rec_t& did, const std::vector<std::string>& tables, const std::vector<std::string>& sections,
                   const double& simValue, const q_rec_t& oldSetNum, std::string& key);
    int SimilarKey(const std::string& text, const std::vector<std::string>& tables,
                   const std::vector<std::string>& sections, const double& simValue, const q_rec_t& oldSetNum,
                   std::string& key);

    // The person networks of the first 30 documents of a set (out cleared
    // first); always 0.
    int GetHumanNetwork(const q_rec_t& setNum, const std::string& authorSection, const std::string& jobSection,
                        std::vector<Document_t>& docs);
    int MakeHumanData(const std::string& authorSection, const std::string& jobSection,
                      const std::vector<Document_t>& docs, RedoHumanInfoNet_t& groups);
    int MergingHumanData(const std::vector<Document_t>& docs, RedoHumanNet_t& groups);

    // The leading topics of a query from classification over the topic
    // sections and the topic values of a set's best documents (appended).
    int GetTopicInfo(const std::uint32_t& method, const std::vector<std::string>& tables, const std::string& target,
                     const std::string& query, const std::vector<std::string>& topicSections, const q_rec_t& setNum,
                     std::vector<QDocument_t>& topics);

    // ---- grouping (Redo_group.cpp)
    int GroupByOption(const REDOFirstPage_t& page, const bool& recent, ZEZORerevoVuri_v& result);

    // ---- retrieval (Redo_ir.cpp)
    int IR(const int& modelName, const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes,
           const std::string& query, const std::string& extendQuery, const std::vector<high_section_t>& highTerms,
           const std::vector<section_t>& stopWords, const int& spaceOption, const int& expansion, const int& singleChar,
           const std::uint32_t& topN, const bool& recent, ZEZORerevoVuri_v& result, const bool& useSetStore,
           const bool& firstPage, const REDOFirstPage_t& page, const bool& inResult);
    // The evaluation step: the models' groups in the result.
    int IR(const int& modelName, const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes,
           const std::uint32_t& topN, const int& spaceOption, ZEZORerevoVuri_v& result, const bool& recent);

    // ---- key lists, maximum values, sequences, statistics (redo_key_list.cpp,
    // redo_sequence.cpp, redo_statistics.cpp)
    // Documents of a table's primary-key page (types as PrimaryKey), weight 0.
    int PrimaryKeyList(const int& type, const std::string& key, const std::uint32_t& count, const std::string& table,
                       const std::vector<std::string>& sections, std::vector<Document_t>& docs);
    // The hits of a stored set with the count greatest numeric values of the
    // target section (0, or a count not below the hits: all), in no order
    // among themselves, each with that one section.
    int MaxSectionValueList(const q_rec_t& setNum, const std::string& target, const std::uint32_t& count,
                            const std::vector<std::string>& sections, std::vector<Document_t>& docs);
    // One group per call (per table for "_QUARVEL_ALL_TABLES_"); a named
    // sequence answers its value before the increment. "QUARVEL_SEQUENCE"
    // (the tree store's node ids) is never advanced (-4036) nor set (-4035).
    int GetSequence(const std::string& table, const std::string& name, const bool& increment,
                    std::vector<RedoSequenceGroup_t>& groups);
    int SetSequence(const std::string& table, const std::string& name, const std::uint32_t& value);
    // "MIN", "MAX", "SUM", "AVG" or "COUNT" over each section's index of
    // each table: the value texts table by table, section by section.
    int StatisticalSectionManager(const std::vector<std::string>& tables, const std::vector<std::string>& sections,
                                  const std::string& function, std::vector<std::string>& values);
    // ---- browsing, unique sets, retrieval in results, multiple and
    // foreign-key retrieval (redo_browse.cpp, redo_unique_set.cpp,
    // redo_in_result.cpp, redo_multiple_retrieve.cpp, redo_foreign_key.cpp)
    // All documents of the tables, table by table in primary-key order
    // (reversed per table with the recent flag), as a stored set.
    int BrowseAllDocuments(const std::vector<std::string>& tables, q_rec_t& setNum, std::uint32_t& total,
                           const bool& recent);
    // The stored set cut to one hit per distinct value of the sections.
    int UniqueSet(const q_rec_t& setNum, const std::vector<std::string>& sections, q_rec_t& newSetNum,
                  std::uint32_t& total);
    // The stored set intersected with the hits of the added query (weights
    // summed), stored as a new set; the same query as the set's answers it.
    int IRInResult(const q_rec_t& setNum, const std::string& query, ZEZORerevoVuri_v& result, const std::uint32_t& topN,
                   const bool& useSetStore);
    // Boolean model only (-2106): one stored set per group of tables, the
    // tables split by the group sizes (-2107 when they do not add up).
    int MIR(const int& modelName, const std::vector<std::string>& tables, const std::vector<std::uint32_t>& sizes,
            const std::vector<RureDavar>& nodes, const std::string& query, const std::string& extendQuery,
            const std::vector<high_section_t>& highTerms, const std::vector<section_t>& stopWords,
            const int& spaceOption, const int& expansion, const int& singleChar, const std::uint32_t& topN,
            const bool& recent, std::vector<ZEZORerevoVuri_v>& results);
    // The documents of the target tables whose target section holds the
    // value of the section of document did: both sections fixed (-2205); a
    // value ending in '\' cannot be quoted (-3002).
    int MultiSchemaRetrieval(const short& tid, const q_rec_t& did, const std::string& section,
                             const std::vector<std::string>& targets, const std::string& targetSection,
                             const std::uint32_t& topN, const bool& recent, ZEZORerevoVuri_v& result);

    // With the registry's user-query browser option on, every highlight
    // term is recorded for the popular and real-time keyword lists.
    void recordUserQuery(const std::vector<high_section_t>& highTerms);

    std::vector<Document_t> m_topDocList;
    std::string m_tableName;
    std::string m_schemaName;
    std::uint64_t m_totalTableSize = 0;
    bool m_bEachTotalDF = false;
    q_rec_t m_savedSetNum = 0;
};
