// Similar-document query evaluation.
#include "varivuz/SimilarHash.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "share/diagnostics.h"
#include "share/console_text.h"
#include "varivuz/RedoThread.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/engine_state.h"
#include "varivuz/model_common.h"

namespace {

constexpr int kOutOfMemory = -2907;
constexpr int kShortTruncation = -2910;
const std::string kStars(47, '*');

void line(const std::string& text) { DiagnoseLine(DiagStream::Out, text); }

// Goes through a stream, so a double is logged with six significant digits: 0.123456789 prints as
// 0.123457.
template <typename T>
std::string text(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

void outOfMemory(int at) {
    DiagnoseLine(DiagStream::Err, "file:SimilarHash:line " + std::to_string(at) + "(out of memory)");
}

}  // namespace

SimilarHash::SimilarHash(const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes, unsigned dbSize,
                         double userSim)
    : Info(nodes), DBSize(dbSize), m_tableList(tables) {
    // Only a positive userSim switches the threshold on; with 0 or less, Result keeps hits of
    // whatever weight.
    if (userSim > 0.0) {
        UserDefineSim = userSim;
        bUserDefine = true;
    }
    line(kStars);
    line("# Sim IR #");
    line("## User Define Sim :" + text(userSim));
    line("Query Info.size:" + std::to_string(Info.size()));
    line("Total DB Size:" + std::to_string(DBSize));
    if (bUserDefine) Diagnose(DiagStream::Out, "User Sim Mode :" + text(userSim));
}

// Releases the posting lists still held when Evaluate returned on an error before
// EvaluateSimilarity could consume them.
SimilarHash::~SimilarHash() { DeleteMemoryPost(m_midVectorPostingInfo); }

// Walks the nodes in postfix order, using m_lastInfo as a stack. A term node reads one posting
// list per word and pushes one similarity hash; an operator node replaces the top two hashes with
// their combination. With three hashes on the stack, an operator leaves two. Any failing read or
// combination ends the walk with its code.
int SimilarHash::Evaluate() {
    line(kStars);
    for (const RureDavar& node : Info) {
        if (node.NodeType == QNODE_UNDEF) {
            // The size counts stop words too, although they are skipped below: four terms with one
            // stop word still give 4 to VectorSimilarity.
            m_QuerySize = static_cast<std::uint32_t>(node.Terms.size());
            for (std::size_t i = 0; i < node.Terms.size(); ++i) {
                // Stopword may be shorter than Terms; a term without a flag is treated as an
                // ordinary word.
                if (i < node.Stopword.size() && node.Stopword[i]) continue;
                REDOVector_t term;
                const int rc = GetSectionSimilarHashInfoList(node.SectionName, node.Terms[i], QOPERAND_EQUAL, term);
                if (rc != 0) return rc;
                m_midVectorPostingInfo.push_back(std::move(term));
            }
            line("MidResult size:" + std::to_string(m_midVectorPostingInfo.size()));
            EvaluateSimilarity(node.VectorOption);
        } else if (node.NodeType == QNODE_OPERATOR) {
            REDOHash_t both;
            const int rc = AndHash(m_lastInfo, both);
            if (rc != 0) return rc;
            // An operator with fewer than two operands empties the stack and ends the evaluation
            // successfully, so Result then reports no hits.
            if (m_lastInfo.size() < 2) {
                m_lastInfo.clear();
                return 0;
            }
            m_lastInfo.resize(m_lastInfo.size() - 2);
            m_lastInfo.push_back(std::move(both));
        }
    }
    line(kStars);
    return 0;
}

// Fills oneTerm with the postings of one word and its weight. The operand type is only logged; it
// does not reach the reader.
int SimilarHash::GetSectionSimilarHashInfoList(const std::string& secName, const std::string& Key, QOPERAND_TYPE op,
                                               REDOVector_t& oneTerm) {
    line(kStars);
    line("**EXACT:" + std::to_string(static_cast<int>(op)));
    line("sec:" + secName + " Key:" + ToConsole(Key));
    if (ShortTruncation(Key)) return kShortTruncation;
    bool location = false;
    int rc;
    {
        RedoThread reader;
        rc = reader.Run(m_tableList, secName, Key, 0, false, oneTerm.m_postInfoList, location, false, rel_op_t(9), "");
    }
    if (rc != 0) {
        // The failed term never gets into m_midVectorPostingInfo, so the destructor would not
        // release it; it has to be done here.
        DeleteMemoryPost(oneTerm);
        return rc;
    }
    oneTerm.m_IDF = 1.0;
    if (!oneTerm.m_postInfoList.empty()) {
        const std::uint32_t df = VadeZuvido::TotalDocSize(oneTerm.m_postInfoList);
        // no document holds the word: as if no list had come back
        if (df > 0) {
            // The cast keeps the fraction of the quotient. With DBSize 1000, a df of 10 gives
            // ln(100), about 4.61; a df of 1000 gives 0, which is not taken, and the weight stays
            // 1.0.
            const double x = std::log(static_cast<double>(DBSize) / df);
            if (x > 0.0) oneTerm.m_IDF = x;
        }
    }
    oneTerm.m_bLocInfo = location;
    line("IDF:" + text(oneTerm.m_IDF));
    line(kStars);
    return 0;
}

int SimilarHash::EvaluateSimilarity(VECTOR_OPTION) {
    line(kStars);
    line("Hash Similarity...");
    if (m_midVectorPostingInfo.empty()) return 0;
    REDOSimHash_t sims;
    MakeSimilarHash(static_cast<unsigned>(m_tableList.size()), m_midVectorPostingInfo, sims, false);
    // The postings can go only now, after MakeSimilarHash has read them into sims.
    DeleteMemoryPost(m_midVectorPostingInfo);
    REDOHash_t similarity;
    VectorSimilarity(m_QuerySize, sims, similarity);
    m_lastInfo.push_back(std::move(similarity));
    line("last hash size:" + std::to_string(m_lastInfo.back().size()));
    line(kStars);
    return 0;
}

int SimilarHash::Result(short, unsigned, std::vector<set_post_t>& ResultSet, unsigned& totalDF,
                        unsigned limitedSetSize) {
    line(kStars);
    line("Result");
    totalDF = 0;
    if (m_lastInfo.empty()) return 0;
    const REDOHash_t& first = m_lastInfo.front();
    std::vector<set_post_t> hits;
    try {
        hits.reserve(first.size());
    } catch (const std::bad_alloc&) {
        outOfMemory(271);
        return kOutOfMemory;
    }
    // The threshold is inclusive and is compared before the weight is narrowed to float.
    for (const auto& [did, info] : first)
        if (!bUserDefine || info.Weight >= UserDefineSim)
            hits.emplace_back(info.TID, did, static_cast<float>(info.Weight));
    // Counted after the threshold but before the size limit: ten hits with a limit of 3 give
    // totalDF 10 and three appended hits.
    totalDF = static_cast<unsigned>(hits.size());
    if (hits.empty()) return 0;

    // Beyond kSortedHits, only that many leading hits are put in Sim_quick order; those behind
    // them follow in no defined order.
    if (hits.size() > kSortedHits)
        std::partial_sort(hits.begin(), hits.begin() + kSortedHits, hits.end(), Sim_quick);
    else
        std::sort(hits.begin(), hits.end(), Sim_quick);

    // A limit of 0 means no limit.
    const std::size_t take = (limitedSetSize != 0 && limitedSetSize < hits.size()) ? limitedSetSize : hits.size();
    try {
        ResultSet.reserve(ResultSet.size() + take);
    } catch (const std::bad_alloc&) {
        outOfMemory(302);
        // Hits are appended to what the caller passed in, but a failed reservation drops those
        // earlier entries as well.
        ResultSet.clear();
        return kOutOfMemory;
    }
    ResultSet.insert(ResultSet.end(), hits.begin(), hits.begin() + static_cast<long>(take));
    line("Real SetSize:" + std::to_string(hits.size()));
    line("limite SetSize:" + std::to_string(ResultSet.size()));
    line(kStars);
    return 0;
}
