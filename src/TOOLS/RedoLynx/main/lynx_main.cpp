// quarvel_firelynx: the retrieval experiment tool. Opens one volume
// directly (no server), sets up the engine's process-wide objects, runs one
// action (table list, one query, query-file run, document-frequency scan,
// summary build or drop, test-collection run) and closes everything again.
// Its extraction mode cuts documents out of raw collection files and opens
// no volume.
//
// LYNX_VARIANT selects the build: 0 quarvel_firelynx, 1
// quarvel_firelynx_alltables, 2 quarvel_firelynx_nopersonal.
//
// Every start recreates the volume's result-set store, so the tool refuses a
// volume that a server (its "_db.lock") or a load holds. Exit status: 0
// after a completed action; 1 after a start-up failure, a refused volume, a
// bad command line or a failed action; the display's code after a failed
// hit display.
#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "idx/IDX_user.h"
#include "lynx/lynx_building.h"
#include "lynx/lynx_document.h"
#include "lynx/lynx_retrieval.h"
#include "lynx/lynx_text.h"
#include "lynx/lynx_usage.h"
#include "qsm/reading_process.h"
#include "query/query_settings.h"
#include "reru/reru.h"
#include "share/descriptors.h"
#include "share/tool_stop.h"
#include "stores/mem_m.h"
#include "stores/set_m.h"
#include "stores/summary_m.h"
#include "tools/env_tools.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

#ifndef LYNX_VARIANT
#define LYNX_VARIANT 0
#endif

namespace {

const std::string kSeparator(47, '*');

void configureBuild() {
    if (LYNX_VARIANT == 0) return;
    lynxBuild.allTables = true;
    lynxBuild.querySizeLine = false;
    LynxToken::s_echoLines = true;
    ProximityDistanceOffset = -1;
    if (LYNX_VARIANT == 1) {
        lynxBuild.personal = 1;
        lynxBuild.categorySection = "CAT1";
        lynxBuild.categories = 3;
    } else {
        lynxBuild.personal = -1;
    }
}

int extract(const RedoUsage& u) {
    LynxDoc splitter(u.m_outFile, u.m_tagDelimiter, u.m_maxDF);
    if (u.m_action == LYNX_EXTRACT_FILE) return splitter.ReadLynxDocs(u.m_inFile) == 0 ? 0 : 1;
    std::vector<std::string> names;
    FileFinder_t::Instance().GetFilenames(u.m_inFile, names);
    for (const std::string& name : names) {
        std::cout << "Processing FileName:" << name << std::flush;
        if (splitter.ReadLynxDocs(name) != 0) return 1;
    }
    return 0;
}

std::vector<std::string> tableList(const RedoUsage& u, bool blankSeparated) {
    std::vector<std::string> tables;
    if (u.m_tableName.size() >= 2 && u.m_tableName.rfind("-a", 0) == 0) {
        Redo(false).TableList(tables);
    } else if (blankSeparated) {
        TrimmingByDelim(u.m_tableName, ' ', tables);
    } else {
        tables.push_back(u.m_tableName);
    }
    return tables;
}

// The objects of the start-up, released in the close-down's order.
struct Engine {
    bool dbOpen = false;
    bool setsOpen = false;

    int start() {
        PRINTVERSION();
        rm = new Reru();
        std::cout << kSeparator << "\nOpen Database...\nDBName:" << DBName << " Path:" << DBDir << std::endl;
        if (int rc = rm->OpenDatabase(DBName, DBDir, true); rc != 0) {
            std::cout << rm->err_msg(rc) << std::endl;
            return 1;
        }
        dbOpen = true;
        tablesInfo = new VadeZuvido(*rm);
        tablesInfo->SetTablePruningSize(0);
        tablesInfo->SetMaxSortingSize(10000);
        tablesInfo->SetMaxQuerySize(-1);
        tablesInfo->SetMaxAsteriskQuerySize(10);
        sm = new set_m(DBName, DBDir, 100000, false);
        if (int rc = sm->DestroySetDB(); rc != 0) std::cout << sm->err_msg(rc) << std::endl;
        if (int rc = sm->CreateSetDB(); rc != 0) {
            std::cout << sm->err_msg(rc) << "\nerror CreateSetDB" << std::endl;
            return 1;
        }
        if (int rc = sm->OpenSetDB(); rc != 0) {
            std::cout << sm->err_msg(rc) << "\nerror OpenSetDB" << std::endl;
            return 1;
        }
        setsOpen = true;
        mem_m = new memory_db(DBName, DBDir);
        const std::string dir = DBDir + (DBDir.empty() || DBDir.back() != '/' ? "/" : "") + "summaryDB";
        const std::string name = DBName + ".summaryDB";
        std::cout << "Summary DB Name:" << name << "\nSummary DB Path:" << dir << std::endl;
        sum_m = new summary_m(name, dir);
        tablesInfo->SetUsingSummaryDB(sum_m->db_exist);
        if (tablesInfo->GetUsingSummaryDB() && sum_m->InitSummaryDB() != 0) {
            std::cerr << "summary_db initalize error..." << std::endl;
            tablesInfo->SetUsingSummaryDB(false);
        }
        bsummary_db_checking = tablesInfo->GetUsingSummaryDB();
        IDX_InitIDX(QDir.c_str());
        return 0;
    }

    void stop() {
        std::cout << kSeparator << "\nClose all tables...\n" << kSeparator << std::endl;
        IDX_CloseIDX();
        if (sm != nullptr && setsOpen) {
            if (int rc = sm->CloseSetDB(); rc != 0)
                std::cout << "Close Set error:" << rc << "\n" << sm->err_msg(rc) << std::endl;
        }
        delete sm;
        sm = nullptr;
        if (sum_m != nullptr && tablesInfo != nullptr && tablesInfo->GetUsingSummaryDB()) sum_m->CloseSummaryDB();
        delete sum_m;
        sum_m = nullptr;
        delete tablesInfo;
        tablesInfo = nullptr;
        if (rm != nullptr && dbOpen) {
            if (int rc = rm->CloseDatabase(DBDir); rc != 0)
                std::cout << "Close DB error:" << rc << "\n" << qsm_m::err_msg(rc) << std::endl;
        }
        delete rm;
        rm = nullptr;
        delete mem_m;
        mem_m = nullptr;
    }
};

int run(const RedoUsage& u) {
    q_rec_t setNum = 0;
    switch (u.m_action) {
        case LYNX_TABLES: return LynxDocument().TableList();
        case LYNX_SEARCH: {
            std::cout << kSeparator << "\nRetrieval Testing\n" << kSeparator << std::endl;
            const std::vector<std::string> tables = tableList(u, false);
            const int rc = LynxRetrieval().Retrieval(tables, u.m_redoModel, u.m_userQuery, setNum);
            const int shown = LynxDocument().DisplaySection(setNum, DISPLAY_SECTION);
            return shown != 0 ? shown : (rc != 0 ? 1 : 0);
        }
        case LYNX_FILE: {
            const std::vector<std::string> tables = tableList(u, false);
            if (u.m_maxDF != 0) tablesInfo->SetTablePruningSize(u.m_maxDF);
            const int rc = LynxRetrieval().FileRetrieval(tables, u.m_redoModel, u.m_inFile, u.m_section, setNum);
            std::cout << "finished..." << std::endl;
            char c;
            std::cin >> c;  // the first non-blank character, or the end of input
            return rc;
        }
        case LYNX_FREQ: return LynxRetrieval().FreqRetrieval(tableList(u, false), u.m_section, u.m_maxDF, setNum);
        case LYNX_BUILD: return LynxBuilding().ReBuilding(DBName, DBDir, tableList(u, true), u.m_maxDF, u.m_minDF);
        case LYNX_DROP: return LynxBuilding().DroppingTables(DBName, DBDir, tableList(u, true));
        case LYNX_PLOVEX: {
            std::cout << kSeparator << "\n1. PLOVEX Testing : ALPHA=" << redo_alpha << "\n" << kSeparator << std::endl;
            std::vector<std::string> tables;
            if (lynxBuild.allTables)
                Redo(false).TableList(tables);
            else
                tables = {"ap", "patents"};
            return LynxRetrieval().PlovexRetrieval(u.m_redoModel, tables, u.m_inFile, u.m_tagDelimiter,
                                                   u.m_tagDelimiter2, u.m_section, u.m_indexType, u.m_outFile,
                                                   u.m_outSection);
        }
        default: return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    configureBuild();
    RedoUsage usage;
    if (argc < 3 || Usage(argc, argv, usage) != 0) {
        UsingHelp();
        return 1;
    }
    if (usage.m_action == LYNX_EXTRACT_FILE || usage.m_action == LYNX_EXTRACT_PATTERN) return extract(usage);
    if (env_tools::refuse_when_in_use(DBDir, false) != 0) return 1;
    // The volume's own stores are only read; a stop ends the run non-zero
    // with everything closed (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    // Every table and every section index the registry keeps open takes
    // two descriptors.
    descriptors::raise_soft_limit();

    Engine engine;
    int status = engine.start();
    if (status == 0) {
        const int rc = run(usage);
        // A failed hit display gives its own code; any other failure 1.
        status = usage.m_action == LYNX_SEARCH ? rc : (rc != 0 ? 1 : 0);
    }
    engine.stop();
    return status;
}
