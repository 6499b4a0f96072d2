// Comparison of two databases, for the tests of tools that move a database
// somewhere else (reconstruction, export and import): the tables with
// their ids, aliases and schemas; the documents, paired by primary key (by
// key order in tables without key sections), section by section; the keys;
// per indexed section the terms with df, ttf and postings (document ids
// mapped through the pairing; tf, stf and positions); XML-type tables root
// by root, their nodes paired by regenerated number.
#pragma once

#include <string>

struct VolumeCompareOptions {
    // Data and index types compared upper-cased, as the schema command
    // reader stores them.
    bool upper_case = false;
    // SYS.CDATE, SYS.UDATE and a node's SYS.DATE compared too.
    bool dates = true;
    // Table ids compared.
    bool ids = true;
    // Section indexes compared (a tool that does not rebuild them: off).
    bool postings = true;
    // The indexed marks of the keys compared.
    bool indexed_marks = true;
};

// One line per difference found; empty when the databases are equal. Both
// volumes are opened in concurrent-store mode and closed again.
std::string CompareVolumes(const std::string& volA, const std::string& dbA, const std::string& volB,
                           const std::string& dbB, const VolumeCompareOptions& options = VolumeCompareOptions());
