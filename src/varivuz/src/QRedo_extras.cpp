// The server facade's calls of the engine's extra operations (primary-key
// lists, largest values, similar documents, classification, topics, the
// person network, sequences). Until the engine has them, each checks its
// arguments as it will and then answers -2901 "No supporting operation".
#include "varivuz/QRedo.h"

namespace {
constexpr int kNotYet = -2901;
}

int QRedo::Q_PrimaryKeyList(const int&, const std::string&, const std::uint32_t&,
                            const std::vector<std::string>& tables, const std::vector<std::string>&,
                            std::vector<Cdocument_t>&) {
    if (tables.empty()) return -2100;
    return kNotYet;
}

int QRedo::Q_MaxSectionValueList(const q_rec_t&, const std::string& target, const std::uint32_t& count,
                                 const std::vector<std::string>&, std::vector<Cdocument_t>&) {
    const int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    if (target.empty()) return -2207;
    return kNotYet;
}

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

int QRedo::Q_Sequence(const int& type, const std::vector<Csequence_group_t>&, const bool&,
                      std::vector<Csequence_group_t>&) {
    if (type != 0 && type != 1) return 0;
    return kNotYet;
}
