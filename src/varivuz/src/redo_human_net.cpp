// The person network: the authors of a set's best documents grouped into
// networks of people who appear together with agreeing jobs, each described
// by its most prolific member, the members' document counts and its main
// topics; and the name-only grouping of list-valued sections.
#include <iostream>
#include <iterator>

#include "redo_fields.h"
#include "share/index_type.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

constexpr std::uint32_t kNetworkDocs = 30;
const std::string kListDelimiter = ";";

// Two jobs agree when equal, or when their common leading bytes are at
// least half the longer one.
bool jobsAgree(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
    // The half is rounded down and bytes are compared, not characters: "professor" and "prof"
    // share 4 bytes and 9 / 2 gives 4, so they agree. An empty job agrees with a one-byte job, as
    // 1 / 2 gives 0.
    return common >= std::max(a.size(), b.size()) / 2;
}

// Every group X, in key order, absorbs each later group Y not yet merged
// that `absorbs` accepts. When X itself was absorbed before, Y is absorbed
// as well by the unmerged group at the end of X's chain of absorptions,
// which would otherwise never see Y's members.
template <class Net, class Absorbs, class Absorb>
void mergeGroups(Net& net, Absorbs absorbs, Absorb absorb) {
    std::vector<typename Net::iterator> order;
    for (auto it = net.begin(); it != net.end(); ++it) order.push_back(it);
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> absorber(order.size(), none);
    // A merged group still takes its turn as x, which lets others join through it: if A accepts
    // only B, and B accepts C, then A takes B, and later B takes C and passes it on to A. Since x
    // grows during its turn, a later y may also match members gained from an earlier one.
    for (std::size_t x = 0; x < order.size(); ++x)
        for (std::size_t y = x + 1; y < order.size(); ++y) {
            if (order[y]->second.bMerged || !absorbs(*order[x], *order[y])) continue;
            // y has had no turn as x yet, so it still holds just the members it started with, and
            // its counts enter each receiver once.
            absorb(*order[x], *order[y]);
            // An absorber stands before the group it absorbed, so this walk goes down and ends.
            // Groups between x and the root do not receive y, but their turns are over and
            // representatives skips them.
            std::size_t root = x;
            while (absorber[root] != none) root = absorber[root];
            if (root != x) absorb(*order[root], *order[y]);
            order[y]->second.bMerged = true;
            absorber[y] = x;
        }
}

// The unmerged groups under their representatives: the key person when a
// member, else the first member, replaced by any member with a strictly
// greater count.
template <class Net, class Count>
void representatives(const Net& net, Net& out, Count count) {
    out.clear();
    for (const auto& [key, group] : net) {
        if (group.bMerged || group.nameList.empty()) continue;
        auto rep = group.nameList.find(key);
        if (rep == group.nameList.end()) rep = group.nameList.begin();
        // With the key c at 2, a at 2 and b at 3, the search starts from c, the tie with a changes
        // nothing, and b takes over.
        for (auto it = group.nameList.begin(); it != group.nameList.end(); ++it)
            if (count(it->second) > count(rep->second)) rep = it;
        typename Net::mapped_type kept = group;
        kept.bMerged = false;
        out.emplace(rep->first, std::move(kept));
    }
}

}  // namespace

// Has MakeHumanData build and merge the groups of the top documents, then turns each group into
// one result document. An unreadable set, or one without usable authors, gives an empty list and
// still returns 0.
int Redo::GetHumanNetwork(const q_rec_t& setNum, const std::string& authorSection, const std::string& jobSection,
                          std::vector<Document_t>& docs) {
    docs.clear();
    DiagText(DiagStream::Out) << "Human Network..." << std::endl;
    std::vector<Document_t> top;
    // An unreadable set only leaves fewer documents.
    GetTopDocList(setNum, {QUARVEL_ALL_SECTIONS}, top, kNetworkDocs);
    RedoHumanInfoNet_t groups;
    MakeHumanData(authorSection, jobSection, top, groups);
    for (const auto& [name, group] : groups) {
        std::map<std::string, std::uint32_t> topics;
        std::vector<section_t> members;
        for (const auto& [member, man] : group.nameList) {
            // MakeHumanData gives each author of a document that document's full topic counts, so
            // a topic found once in a document with three authors adds 3 here.
            for (const auto& [topic, count] : man.m_topic) topics[topic] += count;
            members.emplace_back(member, redo_fields::real(static_cast<double>(man.m_paper)));
        }
        std::string pk = name;
        if (!topics.empty()) pk += "@" + GetMaxTop3(topics);
        DiagText(DiagStream::Out) << "->PK:" << pk << std::endl;
        // This is no stored document: its table id, document number and weight are 0, and each
        // member's name travels as a section name with the paper count as the value.
        docs.emplace_back(0, 0, 0.0, pk, members);
    }
    DiagText(DiagStream::Out) << "==> Result Size:" << docs.size() << std::endl;
    return 0;
}

int Redo::MakeHumanData(const std::string& authorSection, const std::string& jobSection,
                        const std::vector<Document_t>& docs, RedoHumanInfoNet_t& groups) {
    std::string author = authorSection, job = jobSection;
    // One missing name replaces both, so a caller's author section is not paired with the default
    // job section or the reverse.
    if (author.empty() || job.empty()) {
        author = tablesInfo->GetAuthorSection();
        job = tablesInfo->GetJobSection();
    }
    const std::string topic = tablesInfo->GetTopicSection(), title = tablesInfo->GetTitleSection(),
                      abstract = tablesInfo->GetAbstractSection();
    DiagText(DiagStream::Out) << "Author:" << author << " Job:" << job << " doc size:" << docs.size() << std::endl;
    if (author.empty() && job.empty()) {
        DiagText(DiagStream::Err) << "please, define section names!" << std::endl;
        groups.clear();
        return 0;
    }

    RedoHumanInfoNet_t net;
    for (const Document_t& doc : docs) {
        const section_t *authors = nullptr, *jobs = nullptr, *topics = nullptr, *titles = nullptr, *abstracts = nullptr;
        for (const section_t& s : doc.sections) {
            if (s.secName == author)
                authors = &s;
            else if (s.secName == job)
                jobs = &s;
            else if (s.secName == topic)
                topics = &s;
            else if (s.secName == title)
                titles = &s;
            else if (s.secName == abstract)
                abstracts = &s;
        }
        const auto list = [](const section_t* s) {
            return s == nullptr ? std::vector<std::string>() : redo_fields::items(s->secVal, kListDelimiter);
        };
        const std::vector<std::string> authorItems = list(authors), jobItems = list(jobs);
        std::vector<std::string> content;
        bool analysed = true;
        // When the title cannot be analysed the abstract is not tried, and the whole document is
        // left out below.
        for (const section_t* s : {titles, abstracts})
            if (analysed && s != nullptr && !s->secVal.empty())
                analysed = UsingIDX(s->secVal, IDX_INDEX_BY_MA, false, false, false, content) == 0;
        // Authors and jobs are paired by position, so lists of unequal length are unusable. Empty
        // pieces are dropped by redo_fields::items: authors "a;b;c" with jobs "x;;y" give 3 and 2
        // items, and the document is skipped.
        if (!analysed || authorItems.empty() || authorItems.size() != jobItems.size()) continue;

        std::map<std::string, std::uint32_t> counts;
        for (const std::string& t : list(topics)) ++counts[t];
        for (const std::string& t : content) ++counts[t];
        RedoHumanInfo_t group;
        for (std::size_t i = 0; i < authorItems.size(); ++i) {
            RedoMan_t man;
            man.m_paper = 1;
            man.m_job = jobItems[i];
            man.m_topic = counts;
            // An author listed twice in one document keeps the first job and still counts one
            // paper, because emplace leaves an existing entry alone.
            group.nameList.emplace(authorItems[i], std::move(man));
        }
        DiagText(DiagStream::Out) << "last:" << authorItems.back() << std::endl;
        net.emplace(authorItems.back(), std::move(group));
    }

    using Entry = RedoHumanInfoNet_t::value_type;
    mergeGroups(
        net,
        [](const Entry& x, const Entry& y) {
            std::size_t shared = 0;
            bool agreeing = false;
            for (const auto& [name, man] : y.second.nameList) {
                auto it = x.second.nameList.find(name);
                if (it == x.second.nameList.end()) continue;
                ++shared;
                agreeing = agreeing || jobsAgree(it->second.m_job, man.m_job);
            }
            // Three shared names are enough whatever the jobs. With one or two, at least one of
            // them needs agreeing jobs, so a single common name with unrelated jobs does not join
            // two groups.
            return shared >= 3 || agreeing;
        },
        [](Entry& x, const Entry& y) {
            for (const auto& [name, man] : y.second.nameList) {
                // A member new to x is copied whole. A known one keeps the job x already has,
                // which later comparisons then use, and the papers are added: 2 and 1 give 3.
                auto [it, fresh] = x.second.nameList.try_emplace(name, man);
                if (fresh) continue;
                it->second.m_paper += man.m_paper;
                for (const auto& [t, count] : man.m_topic) {
                    auto [jt, added] = it->second.m_topic.try_emplace(t, count);
                    if (!added) ++jt->second;
                }
            }
        });
    representatives(net, groups, [](const RedoMan_t& m) { return m.m_paper; });
    for (const auto& [name, group] : groups) {
        DiagText(DiagStream::Out) << " sub:" << name << " ";
        for (const auto& [member, man] : group.nameList) DiagText(DiagStream::Out) << member << "(" << man.m_paper << ") ";
        DiagText(DiagStream::Out) << std::endl;
    }
    return 0;
}

// Works on names alone: any section listing at least two names becomes a group keyed by its last
// name, with each distinct name starting at 1 even if repeated.
int Redo::MergingHumanData(const std::vector<Document_t>& docs, RedoHumanNet_t& groups) {
    RedoHumanNet_t net;
    for (const Document_t& doc : docs)
        for (const section_t& s : doc.sections) {
            const std::vector<std::string> names = redo_fields::items(s.secVal, kListDelimiter);
            if (names.size() < 2) continue;
            RedoHuman_t group;
            for (const std::string& n : names) group.nameList[n] = 1;
            net.emplace(names.back(), std::move(group));
        }
    // Taken before merging and not changed by it, so the shares below keep one base. With no
    // groups it is 0, but then no pair is compared and nothing is divided by it.
    const double groupCount = static_cast<double>(net.size());
    using Entry = RedoHumanNet_t::value_type;
    mergeGroups(
        net,
        [groupCount](const Entry& x, const Entry& y) {
            std::size_t shared = 0;
            double share = 0.0;
            for (const auto& [name, count] : y.second.nameList) {
                auto it = x.second.nameList.find(name);
                if (it == x.second.nameList.end()) continue;
                ++shared;
                share += it->second / groupCount;
            }
            // Equal keys join two groups at once. Otherwise two shared names are needed whose
            // counts in x reach a tenth of the groups: with 40 groups, counts 3 and 2 give 0.125
            // and merge, while 1 and 1 give 0.05 and do not.
            return shared >= 1 && (x.first == y.first || (shared >= 2 && share >= 0.1));
        },
        [](Entry& x, const Entry& y) {
            if (x.first != y.first) x.second.nameList.try_emplace(y.first, 1);
            for (const auto& [name, count] : y.second.nameList) {
                auto [it, fresh] = x.second.nameList.try_emplace(name, count);
                if (!fresh) it->second += count;
            }
        });
    representatives(net, groups, [](int count) { return count; });
    return 0;
}
