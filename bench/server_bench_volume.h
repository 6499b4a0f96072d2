// The volume of the server benchmarks: table T of schema S, whose one
// section B is indexed INDEX_BY_TOKEN (or the given index type), with the documents appended in order
// (document i + 1 holds docs[i]), made while no server runs. Header-only;
// needs the server tests' support (support/requests.h).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dm/data_manager.h"
#include "share/diagnostics.h"
#include "support/requests.h"

// 0, or the first failure's code.
inline int LoadServerBenchVolume(const server_test::Volume& v, const std::vector<std::string>& docs,
                                 const std::string& indexType = "INDEX_BY_TOKEN") {
    if (int rc = server_test::CreateTables(
            v,
            "<CreateTableSchema name=\"S\" use-aux-db=\"no\">"
            "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"" +
                indexType +
                "\"/>"
            "</CreateTableSchema><CreateTable table-name=\"T\" with-schema=\"S\"/>"))
        return rc;
    // The appends' progress lines are dropped so that the figures stay
    // readable; warnings still reach standard error.
    const DiagnosticsSink console = SetDiagnosticsSink([](DiagStream stream, std::string_view text) {
        if (stream == DiagStream::Err) std::fwrite(text.data(), 1, text.size(), stderr);
    });
    DataManager dm(v.db, false);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.OpenTable("T", true);
    for (std::size_t i = 0; rc == 0 && i < docs.size(); ++i) {
        q_rec_t did = 0;
        rc = dm.OnlineAppendDocument({section_t("B", docs[i])}, did);
    }
    if (rc == 0) rc = dm.CloseTable();
    const int closed = dm.CloseDatabase();
    SetDiagnosticsSink(console);
    return rc != 0 ? rc : closed;
}
