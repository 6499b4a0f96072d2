// The volume the maintenance program tests change: database "db" with
// schema S1 (key ID QCHAR[8] as is; B1 QCHAR[4] as is; B2 QSTRING by token;
// B3 QINT as a number; NOTE QSTRING not indexed; virtual V over B1; union U
// of V and B1) used by tables A (three documents, the third without its key
// record) and B (two documents), and schema S2 (ID, T) used by table C (two
// documents). Readers open the volume for one look and close it again.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "qsm/table_schema.h"

using Sections = std::vector<std::pair<std::string, std::string>>;

// The map of a directory listing joined with another.
std::map<std::string, std::string> operator+(std::map<std::string, std::string> a,
                                             const std::map<std::string, std::string>& b);

struct MaintVolume {
    TempDir dir;
    std::string vol = dir.file("vol");
    int status = 0;  // 0 when the volume was made

    MaintVolume();

    // Runs the built program; its exit status and standard output.
    int run(const std::string& prog, const std::vector<std::string>& args, std::string& out) const;

    // Every file of the volume's "data" directory (names with a prefix, when
    // given), name to bytes.
    std::map<std::string, std::string> files(const std::string& prefix = "") const;
    // The files of table C: after a change to S1 or A they stay as they were.
    std::map<std::string, std::string> c_files() const { return files("C.") + files(".C."); }

    // The catalog's schema record and a table's own schema copy.
    Q_TABLE_SCHEMA schema(const std::string& name) const;
    Q_TABLE_SCHEMA table_copy(const std::string& table) const;
    // Document id to the raw fixed record, and to "NAME=value|..." of the
    // basic sections (system dates left out), over the document store.
    std::map<unsigned, std::string> records(const std::string& table) const;
    std::map<unsigned, std::string> documents(const std::string& table) const;
    // The variable store's record count of a table.
    std::size_t variable_records(const std::string& table) const;
};

// The schema text's table schema ("<CreateTableSchema name=...>children").
Q_TABLE_SCHEMA SchemaText(const std::string& name, const std::string& children);
// Adds a table of an existing schema holding the documents, in order.
int AddTable(const std::string& vol, const std::string& table, const std::string& schema,
             const std::vector<Sections>& docs);
