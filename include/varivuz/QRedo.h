// The server facade of the retrieval engine: what the request handlers call
// for everything but XML trees (varivuz/XRedo.h). Each Q_ operation calls
// one engine operation (or the process-wide user-query recorder) and turns
// its records into the message protocol's object records for the answer.
//
// Ownership: a handler makes one QRedo per request and deletes it after;
// the object holds nothing of its own (it adds no member to Redo). Output
// lists are the caller's and are appended to, never cleared first.
//
// Sharing: what it reads lives in the process-wide objects of
// varivuz/engine_state.h; one request at a time per process.
//
// Every operation returns 0 or the negative code of the first step that
// failed; after a failure the output holds what was appended before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"
#include "varivuz/Redo.h"

class QRedo : public Redo {
public:
    QRedo();
    // The database name and directory are not used.
    QRedo(const std::string& dbName, const std::string& dbDir);

    // A page of a stored result set (-2200 for a count above the
    // configured document-list maximum).
    int Q_DocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                       const std::vector<std::string>& sections, const bool& sys, std::vector<Cdocument_t>& docs);
    // The named sections and primary keys of the given documents (only
    // table_id and document_id are read); weights 0.
    int Q_SectionInfo(const std::vector<Cdocument_t>& in, const std::vector<std::string>& sections, const bool& sys,
                      std::vector<Cdocument_t>& docs);
    // Documents by primary key in the first table named (-2100 for none).
    int Q_PrimaryKeyList(const int& type, const std::string& key, const std::uint32_t& count,
                         const std::vector<std::string>& tables, const std::vector<std::string>& sections,
                         std::vector<Cdocument_t>& docs);
    // The documents of a set with the largest values of the target section
    // (-2207 for an empty target).
    int Q_MaxSectionValueList(const q_rec_t& setNum, const std::string& target, const std::uint32_t& count,
                              const std::vector<std::string>& sections, std::vector<Cdocument_t>& docs);
    // The stored description of a result set.
    int Q_MetaInfo(const q_rec_t& setNum, std::string& query, std::string& extendQuery,
                   std::vector<Csection_t>& stopWords, std::vector<Csection_t>& terms, int& spaceOption);
    int Q_MetaInfo(const q_rec_t& setNum, int& modelName, std::vector<std::string>& tables, std::string& query,
                   std::string& extendQuery, std::vector<Csection_t>& stopWords, std::vector<Csection_t>& terms,
                   int& spaceOption, int& expansion, int& singleChar, bool& recent, std::uint32_t& total,
                   std::uint32_t& estimated);
    // Similar documents of a stored document, or of the given section
    // values, stored as a result set.
    int Q_SIR(const short& tid, const q_rec_t& did, const std::vector<std::string>& tables,
              const std::vector<std::string>& sections, const double& simValue, q_rec_t& setNum, std::uint32_t& total,
              std::uint32_t& estimated, const q_rec_t& oldSetNum);
    int Q_SIR(const std::vector<Csection_t>& sections, const std::vector<std::string>& tables, const double& simValue,
              q_rec_t& setNum, std::uint32_t& total, std::uint32_t& estimated, const q_rec_t& oldSetNum);
    int Q_Classify(const std::vector<std::string>& tables, const std::string& section, const std::string& query,
                   const std::uint32_t& minDF, const std::uint32_t& maxDF, const std::string& categorySection,
                   const std::string& delimiter, const std::uint32_t& topDocs, q_rec_t& setNum, std::uint32_t& docCount,
                   std::vector<Cknowledge_document_t>& categories);
    int Q_GetTopicInfo(const int& method, const std::vector<std::string>& tables, const std::string& target,
                       const std::string& query, const std::vector<std::string>& topicSections, const q_rec_t& setNum,
                       std::vector<Cknowledge_document_t>& topics);
    int Q_GetHumanNetInfo(const q_rec_t& setNum, const std::string& authorSection, const std::string& jobSection,
                          std::vector<Cdocument_t>& docs);
    // The first page of grouped results: per group at most
    // m_limitedTableSize documents, each with the value of the first display
    // section read from the memory-resident sections only; a group's list
    // ends at the first document without such a value.
    int Q_FirstPage(const std::vector<RUVEVezideViriv_e>& groups, const std::vector<std::string>& display,
                    std::vector<Cdocument_group_t>& out);
    // Every schema of the registry with its tables (counts refreshed) and
    // sections; basic sections named "SYS." only with the flag. A table the
    // registry cannot find is listed with id 0 and count 0.
    int Q_DBInfo(std::vector<Cschema_info_t>& schemas, const bool& sys);
    // Type 1 stores the given sequence values, type 0 reads them (a group
    // without sequences reads all of its table), another type does nothing.
    int Q_Sequence(const int& type, const std::vector<Csequence_group_t>& in, const bool& increase,
                   std::vector<Csequence_group_t>& out);
    // The ten most asked keywords; nothing while the registry's user-query
    // browser switch is off. The count is not used.
    int Q_Top10KeyWord(const std::uint32_t& count, std::vector<std::string>& keywords);
    // The latest keywords, at most count; nothing with the switch off.
    int Q_RealTimeKeyWord(const std::uint32_t& count, std::vector<std::string>& keywords);
};
