// The schema of one table: its stored, virtual and union sections, the
// primary-key section names, the stop words and the table's flags.
//
// A plain value that owns all its members; copies are deep and independent.
// A schema held by a table handle or a cache is such a copy. Nothing is
// shared between threads or processes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "qsm/section_type.h"

class Q_TABLE_SCHEMA {
public:
    std::vector<Basic_Section> BS;    // stored sections, in schema order
    std::vector<Virtual_Section> VS;  // index-only sections
    std::vector<Union_Section> US;    // query-time unions
    std::vector<std::string> PK;      // primary-key section names, in key order
    std::set<std::string> SW;         // stop words
    bool type = false;                // XML document table
    bool aux_flag = false;            // stores use the auxiliary database
    std::uint32_t df_in_segment = 0;  // documents per posting segment
    std::string alias;
    std::string schema_name;

    Q_TABLE_SCHEMA() = default;
    Q_TABLE_SCHEMA(const std::vector<Basic_Section>& bs, const std::vector<Virtual_Section>& vs,
                   const std::vector<Union_Section>& us, const std::vector<std::string>& pk,
                   const std::set<std::string>& sw, bool xml)
        : BS(bs), VS(vs), US(us), PK(pk), SW(sw), type(xml) {}
    Q_TABLE_SCHEMA(const std::vector<Basic_Section>& bs, const std::vector<Virtual_Section>& vs,
                   const std::vector<Union_Section>& us, const std::vector<std::string>& pk,
                   const std::set<std::string>& sw, bool xml, const std::string& name)
        : BS(bs), VS(vs), US(us), PK(pk), SW(sw), type(xml), schema_name(name) {}
    Q_TABLE_SCHEMA(const std::vector<Basic_Section>& bs, const std::vector<Virtual_Section>& vs,
                   const std::vector<Union_Section>& us, const std::vector<std::string>& pk,
                   const std::set<std::string>& sw, bool xml, bool aux, const std::string& name)
        : BS(bs), VS(vs), US(us), PK(pk), SW(sw), type(xml), aux_flag(aux), schema_name(name) {}
    Q_TABLE_SCHEMA(const std::vector<Basic_Section>& bs, const std::vector<Virtual_Section>& vs,
                   const std::vector<Union_Section>& us, const std::vector<std::string>& pk,
                   const std::set<std::string>& sw, bool xml, bool aux, std::uint32_t segment, const std::string& name)
        : BS(bs), VS(vs), US(us), PK(pk), SW(sw), type(xml), aux_flag(aux), df_in_segment(segment), schema_name(name) {}

    Q_TABLE_SCHEMA(const Q_TABLE_SCHEMA&) = default;
    Q_TABLE_SCHEMA& operator=(const Q_TABLE_SCHEMA&) = default;
    Q_TABLE_SCHEMA(Q_TABLE_SCHEMA&&) = default;
    Q_TABLE_SCHEMA& operator=(Q_TABLE_SCHEMA&&) = default;

    void clear() {
        BS.clear();
        VS.clear();
        US.clear();
        PK.clear();
        SW.clear();
        type = false;
        aux_flag = false;
        df_in_segment = 0;
        alias.clear();
        schema_name.clear();
    }
};
