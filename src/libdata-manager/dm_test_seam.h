// The data manager's test seam: faults a test injects into steps that no
// input can make fail, and the internal steps and state that tests drive or
// look at directly. Not part of the library's interface (the tests include
// it by path); the product never sets the fault.
//
// Process-wide: a test sets it between calls, from one thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dm/data_manager.h"

namespace dm_test_seam {

// The number (2 or more) of the batch node whose append
// OnlineAppendXMLDocument fails as a storage failure would; 0 never.
extern int fail_xml_batch_node;
// True: a bulk section pass extracts its documents' terms in its own
// thread, as where no thread can be had.
extern bool term_feed_inline;

struct Access {
    static bool database_open(const DataManager& dm) { return dm.m_database_open; }
    static bool index_open(const DataManager& dm) { return dm.m_index_open; }
    static const std::string& stopword_id(const DataManager& dm) { return dm.m_stopword_id; }
    static const std::map<std::string, Q_IDXHandler>& index_db_map(const DataManager& dm) { return dm.m_index_db_map; }

    static int createIdxStatusInfo(DataManager& dm, const std::string& table) { return dm.createIdxStatusInfo(table); }
    static int CheckReadyStatus_and_Set(DataManager& dm, const std::string& table, const std::string& section) {
        return dm.CheckReadyStatus_and_Set(table, section);
    }
    static int SetFinshStatus(DataManager& dm, const std::string& table, const std::string& section) {
        return dm.SetFinshStatus(table, section);
    }
    static int destroyIdxStatusInfo(DataManager& dm, const std::string& table, const std::function<int()>& last) {
        return dm.destroyIdxStatusInfo(table, last);
    }
    static int getIndexDB(DataManager& dm, const std::string& section, Q_IDXHandler& handle) {
        return dm.getIndexDB(section, handle);
    }
    static int indexBasicSection(DataManager& dm, const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx,
                                 mapContainer& map) {
        return dm.indexBasicSection(doc, docid, idx, map);
    }
    static int indexVirtualSection(DataManager& dm, const std::vector<section_t>& doc, q_rec_t docid, std::size_t idx,
                                   mapContainer& map) {
        return dm.indexVirtualSection(doc, docid, idx, map);
    }
    static bool is_same_section(const std::vector<section_t>& a, const std::vector<section_t>& b) {
        return DataManager::is_same_section(a, b);
    }
    static int removeXmlElementTag(section_t& section) { return DataManager::removeXmlElementTag(section); }
};

}  // namespace dm_test_seam
