// The reconstruction and document extraction engine: reads a lone table
// document file ("T.DOC") without an environment or a catalog (its own
// schema copy, its documents), rebuilds its primary-key file, rebuilds a
// database around it (quarvel_reconstruct) and writes its documents as
// tagged text (document_extract).
//
// Messages are single lines on standard output. Codes: 0 success; 1 a
// failure already reported; -4038 a schema copy that cannot be decoded;
// -4103 a document that cannot be decoded (reported naming it); -4312 a
// path that does not resolve.
//
// Ownership: the engine owns its tree-store object (made by the
// constructor, deleted by the destructor, which closes nothing); schemas and
// texts filled in belong to the caller. One object per run, one thread.
#pragma once

#include <memory>
#include <string>

#include "qsm/qsm.h"
#include "reru/rm_m.h"

class reconstruct_m {
public:
    reconstruct_m();
    ~reconstruct_m();
    reconstruct_m(const reconstruct_m&) = delete;
    reconstruct_m& operator=(const reconstruct_m&) = delete;

    // -h, -n, -t given, and their words: the volume directory and the name
    // of the database to rebuild, and the path of the orphan table file.
    bool h_flag = false, n_flag = false, t_flag = false;
    std::string home, db, table;

    // Rebuilds the database around `table`: schema, primary keys, database
    // (created with its VERSION and "_db.lock" when the volume has none),
    // schema record, table entry, then the document file copied in as
    // data/<stored table>.DOC and the keys moved in as data/.<table>.PK.
    // The database's state is checked before anything is changed in it; a
    // failure after the table entry was made drops the table again. 0 or 1.
    int import();

    // The schema copy of the file named by `table`, with the stored table
    // name and alias. 0, 1 (reported), or the decoder's code (reported).
    int extract_schema(std::string& tableName, std::string& tableAlias, Q_TABLE_SCHEMA& schema);
    // Decodes a schema copy: 0 or -4038 (outputs then untouched).
    int parse_schema(const std::string& record, Q_TABLE_SCHEMA& schema, std::string& tableName,
                     std::string& tableAlias);

    // The key file of a document file: the resolved path with the last
    // component's part from its first ".DOC" replaced by ".PK" and a "."
    // in front ("/v/data/T.DOC" gives "/v/data/.T.PK"). 0, 1 (no ".DOC",
    // reported) or -4312.
    int get_pkfile_name(const std::string& docFile, std::string& pkFile);
    // Rebuilds the key file of `table` (every key marked not indexed): written
    // under a temporary name and renamed when complete, so that a failure
    // leaves no key file. An existing key file is never replaced. 0, 1 or
    // -4103.
    int extract_primarykey(const Q_TABLE_SCHEMA& schema, std::string& pkFile);

    // Writes every document of `docFile` to `outFile`: `delimiter` and a
    // line break, "#" + section + "=" + value + line break per basic section
    // in schema order, an empty line; values converted to EUC-KR for
    // "euckr", as stored for "utf8". 0, 1 or -4103; documents written before
    // a failure stay.
    int extract_doc(const Q_TABLE_SCHEMA& schema, const std::string& docFile, const std::string& delimiter,
                    const std::string& outFile, const std::string& encoding);

private:
    std::unique_ptr<rm_m> rm_;
};

// The table name of a document file: the last component of its resolved
// path, cut at its first ".DOC". 0; 1 when the path does not resolve or
// has no ".DOC" (the latter reported: path + " not exist doc file.......").
int get_table_name(const std::string& docFile, std::string& tableName);
