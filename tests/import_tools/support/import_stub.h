// A stand-in quarveld for the import tool's tests, on the client tools'
// stub server: tables T (id 1) and V (id 2) of a schema keyed by ID, U
// (id 3) of a schema without key sections; a table of stored keys answers
// the document lookups; appends get ids from 42 on. The requests received
// are kept in order, parsed. Runs the tool in a directory of its own.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "protocol/ObjectClasses.h"
#include "support/stub_server.h"

struct ImportRun {
    int status = -1;
    std::string out;
};

class ImportStub {
public:
    ImportStub();
    // The stored documents (table id, document id) of a key value.
    void Store(const std::string& key, std::vector<std::pair<int, uint32_t>> found);
    // Changes answered -1104, as for an address without ADMIN rights.
    void DenyChanges() {
        std::lock_guard<std::mutex> lock(mutex_);
        deny_changes_ = true;
    }

    int port() const { return stub_.port(); }
    StubServer& stub() { return stub_; }
    // Names and records of the requests received so far.
    std::vector<std::string> Names() { return stub_.Names(); }
    std::vector<Cparameter_t> Requests();

    // Runs quarvel_import in dir with -ip and -port of the stub first.
    ImportRun Run(const TempDir& dir, const std::vector<std::string>& args);
    // As above with exactly the given arguments.
    static ImportRun RunBare(const TempDir& dir, const std::vector<std::string>& args);

private:
    Cparameter_t answer(const std::string& name, const Cparameter_t& request);

    std::mutex mutex_;  // over the members below, shared with the stub's thread
    std::map<std::string, std::vector<std::pair<int, uint32_t>>> keys_;
    std::vector<Cparameter_t> requests_;
    uint32_t next_id_ = 42;
    bool deny_changes_ = false;
    StubServer stub_;  // last: its thread stops before the members above go
};

// A document-group file: the declaration, DOCGRP and the given lines.
std::string Group(const std::vector<std::string>& lines, const std::string& encoding = "utf-8");
// One document line set: the start tag, the sections, the end tag.
std::string Doc(const std::string& action, const std::string& table,
                const std::vector<std::pair<std::string, std::string>>& sections);
