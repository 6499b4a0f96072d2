// A worker's start, its close, and the cycle of one request: receive, log,
// parse, the user log, the access check, dispatch and the answer.
#include <malloc.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "dm/data_manager.h"
#include "protocol/Message.h"
#include "protocol/Transport.h"
#include "qsm/store_flush.h"
#include "server_state.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/string_util.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

int Process(const std::string& name, const Cparameter_t& request, Cparameter_t& answer);

DataManager* dm = nullptr;

namespace {

const std::string kStars(47, '*');

void banner(const std::string& text) {
    say(kStars);
    say(text);
    say(kStars);
}

void set_error(Cparameter_t& answer, int code) {
    answer.errcode = code;
    answer.errmsg = QuarvelError::GetErrorMsg(code);
}

bool is_retrieval(const std::string& name) {
    return name == "RETRIEVE" || name == "RETRIEVE_SIMILAR_DOCUMENTS" || name == "RETRIEVE_IN_RESULT";
}

// Whole octets: a pattern "P.*" matches the addresses that begin with P
// followed by a '.', so 192.168.* does not take in 192.1680.0.1.
bool pattern_matches(const std::string& pattern, const std::string& peer) {
    const size_t p = pattern.find(".*");
    if (p == 0) return false;
    if (p == std::string::npos) return peer == pattern;
    return peer.size() > p && peer.compare(0, p, pattern, 0, p) == 0 && peer[p] == '.';
}

}  // namespace

int VerifyAccessRight() {
    const std::string peer = GetPeerIP();
    say("Peer IP : ", peer);
    for (const AccessRight& a : config->m_access_list)
        if (pattern_matches(a.m_ip_pattern, peer)) return a.m_is_admin ? 1 : 0;
    return -1;
}

int Initialize() {
    // A retrieval's posting and accumulator blocks run to megabytes. Left to
    // the allocator's defaults they are mapped fresh and unmapped for every
    // term and request, and every page faults in zeroed on first touch; kept
    // in the heap they serve the next request's blocks.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    banner("OpenDataBase");
    say("DBName:" + config->m_db_name);
    say("DBDir:" + config->m_db_dir);
    say("QuarvelRoot:" + config->m_root_dir);
    say(kStars);
    if (int rc = IDX_InitIDX(config->m_root_dir.c_str()); rc != 0) return rc;
    banner("Starting DataManager...");
    // Every request opens and closes its table: the closes leave the pages
    // to the checkpoints instead of syncing every file of the table.
    qsm_defer_store_flushes(true);
    dm = new DataManager(config->m_db_dir, config->m_root_dir, true, false);
    FileUtil files;
    const int lock = files.GetLockFileUntilSuccess(config->m_pid_path);
    if (lock < 0) {
        say("Lock fail ");
        return -1;
    }
    if (int rc = dm->OpenDatabase(config->m_db_name); rc != 0) {
        QuarvelError::PrintError(rc);
        std::cerr << "ERROR e = " << rc << std::endl;
        if (files.ReleaseLockFile(lock) != 0) say("Unlock fail ");
        return rc;
    }
    if (files.ReleaseLockFile(lock) != 0) {
        say("Unlock fail ");
        return -1;
    }
    rm = dm->rm;
    banner("Checking table list...");
    tablesInfo = new VadeZuvido(*rm);
    tablesInfo->SetTablePruningSize(config->m_pruning_limit);
    tablesInfo->SetMaxSortingSize(config->m_max_sorting_size);
    tablesInfo->SetMaxQuerySize(config->m_max_query_size);
    tablesInfo->SetMaxAsteriskQuerySize(config->m_max_asterisk_size);
    tablesInfo->SetMaxAsteriskQueryLength(config->m_max_asterisk_length);
    tablesInfo->SetMaxDocListSize(static_cast<unsigned>(config->m_max_doc_list_size));
    tablesInfo->SetUsingSummaryDB(bsummary_db_checking);
    tablesInfo->SetUserWeightingSection(config->m_user_weighting_secs);
    tablesInfo->SetDocumentLengthNormalization(config->m_length_norm);
    tablesInfo->SetMemoryFiltering(config->m_memory_filtering);
    tablesInfo->SetUserQueryBrowser(config->m_user_query_browser);
    banner("Define Section...");
    tablesInfo->SetAuthorSection(config->m_author_sec);
    tablesInfo->SetJobSection(config->m_job_sec);
    tablesInfo->SetTopicSection(config->m_topic_sec);
    tablesInfo->SetTitleSection(config->m_title_sec);
    tablesInfo->SetAbstractSection(config->m_abstract_sec);
    say(config->m_author_sec + " " + config->m_job_sec + " " + config->m_topic_sec + " " + config->m_title_sec + " " +
        config->m_abstract_sec);
    banner("Server Ready!!");
    return 0;
}

int Close() {
    if (int rc = IDX_CloseIDX(); rc != 0) return rc;
    delete tablesInfo;
    tablesInfo = nullptr;
    if (dm) {
        if (int rc = dm->CloseDatabase(); rc != 0) return rc;
        delete dm;
        dm = nullptr;
    }
    return 0;
}

void serve_request(int connfd) {
    const pid_t pid = OwnProcessId();
    size_t in_length = 0;
    std::unique_ptr<char, decltype(&free)> in(Receive_Message(connfd, true, &in_length), &free);
    if (!in) {
        say("Peer : " + GetPeerIP());
        say("Receive Message Error..");
        child_log_write_error(pid);
        return;
    }
    if (verbose_flag) {
        say("Peer : " + GetPeerIP());
        say("IN_DATA :");
        say(std::string("[") + in.get() + "]");
    }
    if (log_flag == 1) child_log_write_indata(pid, in.get());

    // Kept indexes are checked against their files once in this request.
    if (tablesInfo != nullptr) tablesInfo->BeginRequest();
    // Fresh records for every request: nothing of the previous client's
    // request or answer survives into this one.
    Message msg;
    Cparameter_t request, answer;
    const int parsed = msg.ParseMessage(in.get(), in_length, "XML_BUFFER");
    const std::string name = msg.body.process;
    if (parsed == 0 && log_flag == 2 && is_retrieval(name)) child_log_write_indata(pid, in.get());

    std::string answer_name;
    if (u_log_flag && parsed == 0 && name == "SAVE_USER_LOG") {
        int rc;
        if (VerifyAccessRight() == -1) {
            set_error(answer, -1104);
            rc = -1104;
        } else {
            say("PRINT update documents with u_logfp");
            rc = msg.TakeParameter(request);
            if (rc == 0) rc = user_log_append(request.userarea_text);
        }
        answer_name = rc == 0 ? "SAVE_LOG_RESPONSE" : "ERROR";
    } else {
        in.reset();
        if (parsed == 2) {
            set_error(answer, -1009);
        } else if (parsed != 0) {
            say("Message Parsing Error!!");
            set_error(answer, -1102);
        } else {
            msg.TakeParameter(request);
            if (tablesInfo) tablesInfo->ClearUserKeywordWeight();
            struct timeval t0, t1;
            gettimeofday(&t0, nullptr);
            const int rc = Process(name, request, answer);
            if (rc != 0) say("[ERROR] Processing Error..(" + std::to_string(rc) + ")");
            gettimeofday(&t1, nullptr);
            answer.service_time = (t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_usec - t0.tv_usec) / 1000;
            if (verbose_flag) say("mili_time : " + std::to_string(answer.service_time));
        }
        if (answer.errcode != 0) {
            answer_name = "ERROR";
        } else {
            answer_name = name;
            StringUtil::TrimString(answer_name, " \t\n");
            answer_name += "_RESPONSE";
        }
    }
    Message reply;
    reply.body.process = answer_name;
    reply.AssembleMessage(answer);
    char* out = nullptr;
    size_t out_length = 0;
    reply.GetOutdata(out, out_length);
    if (out) {
        if (verbose_flag) {
            say("OUT_DATA :");
            say(std::string("[") + out + "]");
        }
        Send_Final_Message(out, out_length, connfd);
        free(out);
    }
}
