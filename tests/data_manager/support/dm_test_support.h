// Helpers of the data manager tests: a volume with one table built from
// schema command text, documents from name/value pairs, and the volume
// consistency check. Temporary directories come from common/test_files.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/test_files.h"
#include "dm/data_manager.h"

namespace dm_test {

using ::TempDir;

// The schema command text of one table schema "s" with the given children.
std::string schema_text(const std::string& children, bool xml = false);

// ID QCHAR[16] INDEX_AS_IS as primary key, BODY QSTRING INDEX_BY_TOKEN.
extern const char* const kKeyedBody;
// BODY only, no primary key.
extern const char* const kPlainBody;

// A volume in its own temporary directory holding database "db" and table
// "t" of the given schema text, opened online.
class Volume {
public:
    Volume(const std::string& schema_children, bool use_xct, bool xml = false);
    DataManager& dm() { return *dm_; }
    const std::string& dir() const { return dir_.path(); }
    // Closes and reopens the data manager (and the table, online).
    int reopen();
    // Closes the data manager (before a fork: no handle crosses it).
    void close() { dm_.reset(); }
    int status() const { return status_; }

private:
    TempDir dir_;
    bool use_xct_;
    std::unique_ptr<DataManager> dm_;
    int status_ = 0;
};

std::vector<section_t> make_doc(const std::vector<std::pair<std::string, std::string>>& pairs);
std::string value_of(const std::vector<section_t>& doc, const std::string& name);

// df and ttf of a term in a section index (0, 0 when absent); false when the
// index cannot be read.
bool term_stats(DataManager& dm, const std::string& section, const std::string& term, std::uint32_t& df,
                std::uint32_t& ttf);

// The consistency check of the open table: every posting names a stored
// document with the term frequency the document gives, each term's df and
// ttf equal what the stored documents give, every indexed document's terms
// are all posted, and every primary key names its document, whose key it is.
// The text lists every violation; empty when consistent.
std::string check_consistency(DataManager& dm);

// Every primary key of the open table with its entry.
std::map<std::string, pkentity_t> all_keys(DataManager& dm);

}  // namespace dm_test
