// Topic information: the leading categories that classification finds for
// a query in each topic section, joined with the topics voted for by the
// topic values of a stored set's best documents.
#include <algorithm>
#include <map>

#include "redo_fields.h"
#include "varivuz/Redo.h"

namespace {

constexpr std::uint32_t kClassifyMinDF = 2;
constexpr std::uint32_t kClassifyMaxDF = 1000000;
constexpr std::uint32_t kClassifyTopDocs = 30;
constexpr std::uint32_t kVotingDocs = 20;
const std::string kListDelimiter = ";";

// The vote of the item at position k of n items.
double vote(std::uint32_t method, std::size_t k, std::size_t n) {
    // Four items vote 0.5, 0.3, 0.2 and 0.1; each later item also gets 0.1.
    if (method == 0) {
        static const double byPosition[] = {0.5, 0.3, 0.2};
        return k < 3 ? byPosition[k] : 0.1;
    }
    // Three items vote 3, 1 and 6. The first-position test comes before the last-position one, so
    // a lone item votes 3, not 6.
    if (method == 1) {
        if (k == 0) return 3.0;
        return k + 1 == n ? 6.0 : 1.0;
    }
    return 0.0;
}

}  // namespace

int Redo::GetTopicInfo(const std::uint32_t& method, const std::vector<std::string>& tables, const std::string& target,
                       const std::string& query, const std::vector<std::string>& topicSections, const q_rec_t& setNum,
                       std::vector<QDocument_t>& topics) {
    // The limit applies to the categories and to the voted topics separately, so with method 1 the
    // two lists together can give up to ten topics.
    const std::size_t leading = method == 1 ? 5 : 20;
    std::vector<QDocument_t> categories;
    std::map<std::string, double> votes;
    for (const std::string& section : topicSections) {
        q_rec_t classified = 0;
        std::uint32_t hits = 0;
        const int rc = Classify(tables, target, query, kClassifyMinDF, kClassifyMaxDF, section, kListDelimiter,
                                kClassifyTopDocs, classified, hits, categories);
        if (rc != 0) return rc;
        // An unreadable set only removes the votes.
        std::vector<Document_t> docs;
        if (setNum != 0) GetTopDocList(setNum, topicSections, docs, kVotingDocs);
        // With method 1, no documents (also the case when setNum is 0) ends the call successfully
        // with nothing added to topics, whatever the classification found.
        if (method == 1 && docs.empty()) return 0;
        for (const Document_t& d : docs)
            for (const section_t& s : d.sections) {
                const std::vector<std::string> items = redo_fields::items(s.secVal, kListDelimiter);
                for (std::size_t k = 0; k < items.size(); ++k) votes[items[k]] += vote(method, k, items.size());
            }
    }

    std::map<std::string, double> result;
    // Only a leading prefix is used below, so the list must be ordered first. A topic met twice
    // keeps the weight of its earlier entry, because try_emplace does not overwrite.
    std::sort(categories.begin(), categories.end(), QDoc_quick);
    for (std::size_t i = 0; i < categories.size() && i < leading; ++i)
        result.try_emplace(categories[i].m_knowledgeData, categories[i].m_weight);
    std::vector<QDocument_t> voted;
    for (const auto& [topic, v] : votes) voted.emplace_back(topic, v);
    std::sort(voted.begin(), voted.end(), QDoc_quick);
    // A topic that only the votes know starts from 0 here; one that classification also found gets
    // the sum.
    for (std::size_t i = 0; i < voted.size() && i < leading; ++i) result[voted[i].m_knowledgeData] += voted[i].m_weight;
    // Half the sum, so a category weight of 0.8 with a vote of 0.5 gives 0.65, and a topic found
    // by one side alone keeps half its weight. The map yields topics in text order, not by weight.
    for (const auto& [topic, weight] : result) topics.emplace_back(topic, weight / 2.0);
    return 0;
}
