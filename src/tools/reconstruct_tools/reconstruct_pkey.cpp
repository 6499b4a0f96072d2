// The primary-key file of a lone table file, rebuilt from its documents:
// one B-tree "PK_TABLE" of key text -> the 8-byte entry of the storage
// manager (document id, indexed byte 0, padding), keys made as the storage
// manager makes them (qsm_m::genPKey, or the padded document id without key
// sections).
//
// The file is written as "<key file>.tmp.<pid>" beside the document file
// and renamed when every key is in, so a failure leaves no key file and a
// second run starts afresh; a key file already there (the source volume's
// own) is left alone and the run refused.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "orphan_table.h"
#include "reconstruct/reconstruct_m.h"

using reconstruct::open_bare;
using reconstruct::OrphanTable;
using reconstruct::report_db;

namespace {

// The resolved path split into its directory (with the last '/') and the
// last component's text before its first ".DOC". 0, -4312 when the path
// does not resolve, 1 when the component has no ".DOC" (reported).
int doc_path_parts(const std::string& docFile, std::string& dir, std::string& stem) {
    char buf[PATH_MAX];
    if (::realpath(docFile.c_str(), buf) == nullptr) return -4312;
    const std::string abs = buf;
    const std::size_t slash = abs.rfind('/');
    dir = abs.substr(0, slash + 1);
    const std::string last = abs.substr(slash + 1);
    const std::size_t at = last.find(QSM_TABLE_SUFFIX);
    if (at == std::string::npos) {
        std::cout << docFile << " not exist doc file......." << std::endl;
        return 1;
    }
    stem = last.substr(0, at);
    return 0;
}

}  // namespace

int get_table_name(const std::string& docFile, std::string& tableName) {
    std::string dir, stem;
    if (doc_path_parts(docFile, dir, stem) != 0) return 1;
    tableName = stem;
    return 0;
}

int reconstruct_m::get_pkfile_name(const std::string& docFile, std::string& pkFile) {
    std::string dir, stem;
    const int rc = doc_path_parts(docFile, dir, stem);
    if (rc != 0) return rc;
    pkFile = dir + "." + stem + QSM_PK_SUFFIX;
    return 0;
}

int reconstruct_m::extract_primarykey(const Q_TABLE_SCHEMA& schema, std::string& pkFile) {
    if (get_pkfile_name(table, pkFile) != 0) {
        std::cout << "check table file..:" << table << std::endl;
        return 1;
    }
    OrphanTable doc;
    if (doc.open(table) != 0) return 1;
    if (rm_->isFileExist(pkFile)) {
        std::cout << pkFile << " primary key db create error:" << qsm_m::err_msg(EEXIST) << std::endl;
        return 1;
    }
    const std::string tmp = pkFile + ".tmp." + std::to_string(::getpid());
    std::remove(tmp.c_str());
    bool handle_failed = false;
    int rc = open_bare(&doc.tbl.PK_DB, tmp, QSM_PK_TABLE, DB_BTREE, DB_CREATE | DB_EXCL, handle_failed);
    if (rc != 0) {
        if (handle_failed)
            report_db(rc);
        else
            std::cout << pkFile << " primary key db create error:" << qsm_m::err_msg(rc) << std::endl;
        std::remove(tmp.c_str());
        return 1;
    }
    auto close_pk = [&]() {
        const int crc = doc.tbl.PK_DB->close(doc.tbl.PK_DB, 0);
        doc.tbl.PK_DB = nullptr;
        return crc;
    };
    auto fail = [&](int code) {
        close_pk();
        std::remove(tmp.c_str());
        return code;
    };

    rc = doc.walk(*rm_, schema, [&](q_rec_t did, std::vector<section_t>& sections) {
        std::string key;
        if ((schema.PK.empty() ? rm_->sysGenPKey(did, key) : rm_->genPKey(schema, sections, key)) != 0) return 1;
        bool exists = false;
        if (rm_->FindPKey(nullptr, doc.tbl, key, exists) != 0) return 1;
        if (exists) {
            report_db(DB_KEYEXIST);
            return 1;
        }
        if (rm_->InsertPKey(nullptr, doc.tbl, key, pkentity_t(did, false)) != 0) {
            std::cout << rm_->err_msg(-4125) << std::endl;
            return 1;
        }
        return 0;
    });
    if (rc != 0) return fail(rc);
    if (doc.close() != 0) return fail(1);
    if ((rc = close_pk()) != 0) {
        report_db(rc);
        std::remove(tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), pkFile.c_str()) != 0) {
        std::cout << pkFile << " primary key db create error:" << qsm_m::err_msg(errno) << std::endl;
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
