// The server facade's calls of the engine's extra operations: primary-key
// lists, largest values and sequences; similar documents, classification,
// topics and the person network answer -2901 "No supporting operation"
// until the engine has them.
#include <map>

#include "varivuz/QRedo.h"
#include "varivuz/facade_records.h"

namespace {
// Forwards key-list, largest-value and sequence requests to the engine and converts what comes
// back, while the operations without an engine counterpart share this one code. The two document
// calls follow the pattern of reading into engine records and converting them before the code is
// returned. Q_Sequence does two jobs chosen by its type: it stores values one by one, or reads
// them and regroups them by table.
constexpr int kNotYet = -2901;
}

// Only the first table of the list is searched; further names are ignored. The empty test has to
// come first because front() on an empty vector is undefined.
int QRedo::Q_PrimaryKeyList(const int& type, const std::string& key, const std::uint32_t& count,
                            const std::vector<std::string>& tables, const std::vector<std::string>& sections,
                            std::vector<Cdocument_t>& docs) {
    if (tables.empty()) return -2100;
    std::vector<Document_t> read;
    const int rc = PrimaryKeyList(type, key, count, tables.front(), sections, read);
    C_Document(read, docs);
    return rc;
}

// The list limit is tested before the target name, so a request that breaks both rules gets the
// limit's code and not -2207.
int QRedo::Q_MaxSectionValueList(const q_rec_t& setNum, const std::string& target, const std::uint32_t& count,
                                 const std::vector<std::string>& sections, std::vector<Cdocument_t>& docs) {
    int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    if (target.empty()) return -2207;
    std::vector<Document_t> read;
    rc = MaxSectionValueList(setNum, target, count, sections, read);
    C_Document(read, docs);
    return rc;
}

// The parameters are unnamed because none is read; the result references keep whatever the caller
// had in them.
int QRedo::Q_SIR(const short&, const q_rec_t&, const std::vector<std::string>&, const std::vector<std::string>&,
                 const double&, q_rec_t&, std::uint32_t&, std::uint32_t&, const q_rec_t&) {
    return kNotYet;
}

int QRedo::Q_SIR(const std::vector<Csection_t>&, const std::vector<std::string>&, const double&, q_rec_t&,
                 std::uint32_t&, std::uint32_t&, const q_rec_t&) {
    return kNotYet;
}

int QRedo::Q_Classify(const std::vector<std::string>&, const std::string&, const std::string&, const std::uint32_t&,
                      const std::uint32_t&, const std::string&, const std::string&, const std::uint32_t&, q_rec_t&,
                      std::uint32_t&, std::vector<Cknowledge_document_t>&) {
    return kNotYet;
}

int QRedo::Q_GetTopicInfo(const int&, const std::vector<std::string>&, const std::string&, const std::string&,
                          const std::vector<std::string>&, const q_rec_t&, std::vector<Cknowledge_document_t>&) {
    return kNotYet;
}

int QRedo::Q_GetHumanNetInfo(const q_rec_t&, const std::string&, const std::string&, std::vector<Cdocument_t>&) {
    return kNotYet;
}

// Type 1 stores the values and type 0 reads them; another type returns 0 without doing anything.
// Storing stops at the first failure, and the sequences set before it stay set.
int QRedo::Q_Sequence(const int& type, const std::vector<Csequence_group_t>& in, const bool& increase,
                      std::vector<Csequence_group_t>& out) {
    if (type == 1) {
        for (const Csequence_group_t& g : in)
            for (const Csequence_t& s : g.sequences) {
                const int rc = SetSequence(g.table_name, s.sequence_name, s.sequence_value);
                if (rc != 0) return rc;
            }
        return 0;
    }
    if (type != 0) return 0;
    // Values merged by table name, a table that comes again adding to its
    // first entry; answered in ascending table-name order.
    std::map<std::string, std::vector<RedoSequence_t>> byTable;
    int rc = 0;
    // Merges what GetSequence delivered before handing back its code, so groups that arrive with
    // an error are kept as well.
    auto read = [&](const std::string& table, const std::string& name) {
        std::vector<RedoSequenceGroup_t> groups;
        const int r = GetSequence(table, name, increase, groups);
        for (const RedoSequenceGroup_t& g : groups) {
            std::vector<RedoSequence_t>& list = byTable[g.m_tableName];
            list.insert(list.end(), g.m_sequenceList.begin(), g.m_sequenceList.end());
        }
        return r;
    };
    for (const Csequence_group_t& g : in) {
        // A group that names no sequence makes a single call with an empty name instead of one
        // call per sequence.
        if (g.sequences.empty()) {
            rc = read(g.table_name, "");
        } else {
            for (const Csequence_t& s : g.sequences)
                if ((rc = read(g.table_name, s.sequence_name)) != 0) break;
        }
        // The inner break leaves only the sequence loop, so this test is needed to stop the outer
        // one too.
        if (rc != 0) break;
    }
    // Runs after a failure as well, so out receives what was read up to then. Input tables B, A, B
    // give two groups, A and then B, the latter with the values of both its entries in reading
    // order.
    for (const auto& [table, list] : byTable) {
        Csequence_group_t g;
        g.table_name = table;
        for (const RedoSequence_t& s : list) g.sequences.push_back(Csequence_t{s.m_sequenceName, s.m_sequenceValue});
        out.push_back(std::move(g));
    }
    return rc;
}
