// Commands of a database schema command document.
//
// The parser (`DatabaseSchema`, schema/database_schema.h) turns each command
// element of a DATABASESCHEMA document into one `database_schema_t`, in
// document order. Only the payload member of the command's kind is filled:
//   DS_USE_DATABSE, DS_CREATE_DATABSE, DS_DELETE_DATABSE  -> database
//   DS_CREATE_USER_AREA                                   -> user_area
//   DS_MAKE_TABLE_SCHEMA                                  -> table_schema
//   DS_DELETE_TABLE_SCHEMA                                -> table_schema.schema_name
//   DS_MAKE_TABLE                                         -> table
//   DS_DELETE_TABLE                                       -> table.table_name
//   DS_CREATE_SEQUENCE                                    -> sequence
// In a table-schema command the schema's name is `table_schema.schema_name`;
// `table_schema.tschema.schema_name` stays empty. `tschema.BS` begins with the
// system sections (schema/system_sections.h).
//
// Plain values with deep copies; the caller owns every command it holds.
#pragma once

#include <cstdint>
#include <string>

#include "qsm/table_schema.h"

// The three database kinds are spelled DATABSE: these names are the system's.
enum DS_TYPE {
    DS_USE_DATABSE = 0,
    DS_CREATE_DATABSE = 1,
    DS_DELETE_DATABSE = 2,
    DS_CREATE_USER_AREA = 3,
    DS_MAKE_TABLE_SCHEMA = 4,
    DS_DELETE_TABLE_SCHEMA = 5,
    DS_MAKE_TABLE = 6,
    DS_DELETE_TABLE = 7,
    DS_CREATE_SEQUENCE = 8
};

struct ds_database_t {
    std::string database_name;
    std::string database_volume;  // the volume directory

    ds_database_t() = default;
    void clear() {
        database_name.clear();
        database_volume.clear();
    }
};

struct ds_table_schema_t {
    std::string schema_name;
    Q_TABLE_SCHEMA tschema;

    ds_table_schema_t() = default;
};

struct ds_table_t {
    std::string table_name;
    std::string with_schema;  // the schema the table is made from
    int16_t table_id = 0;
    std::string alias;

    ds_table_t() = default;
    explicit ds_table_t(const std::string& name) : table_name(name) {}
    // The id keeps its low 16 bits, as the catalog stores it.
    ds_table_t(const std::string& name, const std::string& schema, const std::string& alias_, int id)
        : table_name(name), with_schema(schema), table_id(static_cast<int16_t>(id)), alias(alias_) {}
};

struct ds_sequence_t {
    std::string table_name;
    std::string seq_name;
    uint32_t seq_val = 0;  // the sequence's first value

    ds_sequence_t() = default;
    ds_sequence_t(const std::string& table, const std::string& name, uint32_t value)
        : table_name(table), seq_name(name), seq_val(value) {}
};

struct database_schema_t {
    DS_TYPE type = DS_USE_DATABSE;
    ds_database_t database;
    ds_table_schema_t table_schema;
    ds_table_t table;
    ds_sequence_t sequence;
    std::string user_area;

    database_schema_t() = default;
    database_schema_t(DS_TYPE t, const ds_database_t& v) : type(t), database(v) {}
    database_schema_t(DS_TYPE t, const ds_table_schema_t& v) : type(t), table_schema(v) {}
    database_schema_t(DS_TYPE t, const ds_table_t& v) : type(t), table(v) {}
    database_schema_t(DS_TYPE t, const ds_sequence_t& v) : type(t), sequence(v) {}
    database_schema_t(DS_TYPE t, const std::string& area) : type(t), user_area(area) {}
};
