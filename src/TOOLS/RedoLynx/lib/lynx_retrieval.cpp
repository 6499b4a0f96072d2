// Retrieval runs of the experiment tool.
#include "lynx/lynx_retrieval.h"

#include <fstream>
#include <iostream>

#include "lynx/lynx_document.h"
#include "lynx/lynx_text.h"
#include "protocol/ObjectClasses.h"
#include "share/console_text.h"
#include "share/iconv_str.h"
#include "share/quarvel_error.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

// Runs queries against a list of tables, either one typed query or a whole query file whose ranked
// hits go to a result file, and also starts the term frequency scan. Both query paths convert the
// text, let MakeQuery fill a Query and pass that to IR, whose result carries the set number that
// DocumentList reads hits from. The query file run takes its settings from lynxBuild and
// redo_alpha, which the program start and the command line must fill beforehand. With
// personalisation on, it also classifies each query and puts the resulting weights into the shared
// tablesInfo before IR runs.
LynxBuildOptions lynxBuild;
// Set from the optional last argument of the -h action. The value 100 switches personalisation on
// when lynxBuild.personal is 0.
double redo_alpha = 0;

namespace {

// A blank between words is OR; terms expanded; single-character words kept
// in the query building, removed in the retrieval.
constexpr int kSpaceOr = 1;
constexpr int kBuildExpansion = 2;
constexpr int kBuildSingleChar = 0;
constexpr int kIRExpansion = 0;
constexpr int kIRSingleChar = 2;

// Holds what MakeQuery produces and IR consumes. A new one is made for each query, so no terms
// carry over from the one before.
struct Query {
    std::vector<RureDavar> nodes;
    std::string extended;
    std::vector<high_section_t> highTerms;
    std::vector<section_t> stopWords;
};

void printError(const char* prefix, int code) {
    std::cout << prefix << code << "\n" << QuarvelError::GetErrorMsg(code) << std::endl;
}

}  // namespace

// When MakeQuery fails, setNum keeps the caller's value. Once IR has run, setNum takes the
// result's number even if IR failed, because it is copied before the code is checked.
int LynxRetrieval::Retrieval(const std::vector<std::string>& tableList, const int& modelName,
                             const std::string& userQuery, q_rec_t& setNum) {
    // Typed at the console: in the locale's character set.
    const std::string text = FromConsole(userQuery);
    Query q;
    if (int rc = MakeQuery(modelName, tableList, kSpaceOr, kBuildExpansion, kBuildSingleChar, text, q.nodes, q.extended,
                           q.highTerms, q.stopWords);
        rc != 0) {
        std::cout << "ERROR:" << rc << std::endl;
        return rc;
    }
    // The clock starts after MakeQuery and stops before anything is printed, so the time shown
    // covers IR and the copy of the set number only.
    const lynx::RedoTime start = lynx::RedoTime::now();
    ZEZORerevoVuri_v result;
    const int rc = IR(modelName, tableList, q.nodes, userQuery, q.extended, q.highTerms, q.stopWords, kSpaceOr,
                      kIRExpansion, kIRSingleChar, 0, false, result, true, false, REDOFirstPage_t(), false);
    setNum = result.m_setNum;
    const lynx::RedoTime end = lynx::RedoTime::now();
    if (rc != 0) {
        std::cout << "ERROR:" << rc << std::endl;
        return rc;
    }
    std::cout << "DF:" << result.m_totalDF << " time:" << (end - start) << std::endl;
    return 0;
}

int LynxRetrieval::FileRetrieval(const std::vector<std::string>&, const int&, const std::string&, const std::string&,
                                 q_rec_t&) {
    return 0;
}

// Scans the tables one after another and stops at the first failure, so later tables are then not
// listed. No result set is made and the last argument stays untouched.
int LynxRetrieval::FreqRetrieval(const std::vector<std::string>& tblList, const std::string& SecName,
                                 const std::uint32_t& maxDF, q_rec_t&) {
    for (const std::string& table : tblList) {
        ScanPostInfo scan;
        if (int rc = scan.TermInfo(table, SecName, maxDF); rc != 0) return rc;
    }
    return 0;
}

// Reads the queries, then handles them one at a time: build, optional classification, retrieval,
// and one output line per hit. A failure in Classify or IR ends the whole run with its code, and
// the lines of earlier queries stay in the output file.
int LynxRetrieval::PlovexRetrieval(const int& modelName, const std::vector<std::string>& tableList,
                                   const std::string& queryFile, const std::string& numDelimiter,
                                   const std::string& tDelimiter, const std::string& section, const std::string&,
                                   const std::string& outFile, const std::string& outSection) {
    std::cout << std::string(47, '*') << "\nToken..." << std::endl;
    std::vector<REDOHanToken> tokens;
    // The tags, typed at the console, are looked for in the EUC-KR lines.
    LynxToken(queryFile, UECONVCODE(FromConsole(numDelimiter)), UECONVCODE(FromConsole(tDelimiter))).GetToken(tokens);
    std::cout << "Token Size:" << tokens.size() << std::endl;
    const std::vector<std::string> sections = {outSection};
    // Opening truncates an existing result file. It happens before the first query, so a path that
    // cannot be written ends the run with -1 before any retrieval.
    std::ofstream out(outFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << "file open failed:" << outFile << std::endl;
        return -1;
    }
    // A positive setting forces personalisation on and a negative one forces it off. At 0 the
    // alpha decides, and it must equal 100 exactly: 100 classifies, 50 does not.
    const bool personal = lynxBuild.personal > 0 || (lynxBuild.personal == 0 && redo_alpha == 100.0);
    for (const REDOHanToken& token : tokens) {
        // The query file's texts are EUC-KR whatever the locale; only what is
        // shown follows it.
        std::cout << token.tokenID << ":" << EucKrToConsole(token.tokenValue) << std::endl;
        const std::string text = EUCONVCODE(token.tokenValue);
        // The section name is put before the text, so section BASIC and text abc give BASIC:abc.
        // Classify below gets the text without this prefix.
        const std::string query = FromConsole(section) + ":" + text;
        Query q;
        // A query that cannot be parsed is retrieved with no nodes.
        MakeQuery(modelName, tableList, kSpaceOr, kBuildExpansion, kBuildSingleChar, query, q.nodes, q.extended,
                  q.highTerms, q.stopWords);
        if (personal) {
            std::vector<QDocument_t> categories;
            q_rec_t catSet = 0;
            std::uint32_t catHits = 0;
            if (int rc = Classify(tableList, "U_BS", text, 0, 10000, lynxBuild.categorySection, "", 30, catSet, catHits,
                                  categories);
                rc != 0) {
                printError("error:", rc);
                return rc;
            }
            std::vector<Ckeyword_weight_t> weights;
            // Bounded by both the categories found and the configured number: a limit of 3 with 2
            // categories found gives 2 weights.
            for (std::size_t i = 0; i < categories.size() && i < lynxBuild.categories; ++i) {
                Ckeyword_weight_t w;
                w.section_name = lynxBuild.categorySection;
                w.keyword = categories[i].m_knowledgeData;
                w.weight = categories[i].m_weight;
                weights.push_back(w);
                std::cout << lynxBuild.categorySection << ":" << ToConsole(w.keyword) << " w:" << w.weight << std::endl;
            }
            // The weights live in tablesInfo, which all queries share. Clearing first keeps the
            // previous query's categories from influencing this one, also when no category was
            // found.
            tablesInfo->ClearUserKeywordWeight();
            tablesInfo->SetUserKeywordWeight(weights, false);
            std::cout << "user keyword size:" << tablesInfo->m_userKeywordWeight.size() << std::endl;
        }
        if (lynxBuild.querySizeLine)
            std::cout << "Starting IR Query size:" << q.nodes.size() << std::endl;
        else
            std::cout << "Starting IR" << std::endl;
        ZEZORerevoVuri_v result;
        if (int rc = IR(modelName, tableList, q.nodes, query, q.extended, q.highTerms, q.stopWords, kSpaceOr,
                        kIRExpansion, kIRSingleChar, 0, false, result, true, false, REDOFirstPage_t(), false);
            rc != 0) {
            printError("error:", rc);
            return rc;
        }
        std::cout << "Q:" << token.tokenID << " IR:" << result.m_totalDF << " -> writing result to " << outFile
                  << std::endl;
        std::vector<Document_t> docs;
        DocumentList(result.m_setNum, 0, 1000, sections, false, docs);
        for (std::size_t j = 0; j < docs.size(); ++j) {
            // Tab-separated fields: query number, Q0, the value of outSection, rank from 1,
            // weight, run name. The second hit of query 7 with value D12 and weight 3.5 becomes 7,
            // Q0, D12, 2, 3.5, QUARVEL. A hit without sections leaves the third field empty.
            out << token.tokenID << "\tQ0\t" << (docs[j].sections.empty() ? "" : docs[j].sections[0].secVal) << "\t"
                << (j + 1) << "\t" << docs[j].Weight << "\tQUARVEL\n";
        }
    }
    out.close();
    std::cout << "Finished PLOVEX testing" << std::endl;
    return 0;
}
