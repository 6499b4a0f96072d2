// Names, keys and constants of the storage manager's stored formats.
//
// Constant data only; shared read-only by every thread and process.
#pragma once

#include <cstdint>

// Document and record numbers of the record-number stores.
typedef std::uint32_t q_rec_t;

// Files of a database directory.
#define QSM_ENV_STAT_FILE "__db.stat"
// The copy of "__db.stat" kept while an environment is rebuilt (the rebuild
// deletes every "__db" file); see qsm_env.cpp.
#define QSM_ENV_STAT_KEEP "qsm.stat.keep"
#define QSM_DB_CONFIG_FILE "DB_CONFIG"
// The volume's table-change mark (qsm.h, MarkTablesChanged).
#define QSM_TABLE_CHANGE_FILE "_TABLE_CHANGE"
// Held with a shared fcntl lock by every process attached to the volume's
// environment (byte 0), and the gate that serialises opens and closes
// (byte 1). Its name must not begin with "__db": removing an environment
// deletes those files.
#define QSM_ATTACH_LOCK_FILE "qsm.attach.lock"
#define QSM_DATA_DIR "data"
#define QSM_LOG_DIR "log"
#define QSM_BACKUP_DIR "backup"
#define QSM_CATALOG_SUFFIX ".CAT"
#define QSM_TABLE_SUFFIX ".DOC"
#define QSM_PK_SUFFIX ".PK"

// Catalog stores.
#define QSM_CATALOG_DB "CATALOG_DB"
#define QSM_SCHEMA_LIST "SCHEMA_LIST"
#define QSM_TABLE_LIST "TABLE_LIST"
#define QSM_META_INFO "META_INFO"
#define QSM_VERSION_KEY "__QUARVEL_DB_VERSION__"
#define QSM_VERSION_VALUE "QUARVEL-3.1.30"
#define QSM_OLD_VERSION "Old Version"

// Table stores.
#define QSM_STATIC_SECTION_TABLE "STATIC_SECTION_TABLE"
#define QSM_VARIABLE_SECTION_TABLE "VARIABLE_SECTION_TABLE"
#define QSM_SEQ_TABLE "SEQ_TABLE"
#define QSM_STATS_TABLE "STATS_TABLE"
#define QSM_PK_TABLE "PK_TABLE"
#define QSM_DOC_COUNT_KEY "QUARVEL_TABLE_DOC_COUNT"
#define QSM_XML_ROOT_NODES_KEY "QUARVEL_XML_ROOT_NODES"
#define QSM_TABLE_SCHEMA_KEY "QUARVEL_TABLE_SCHEMA"
#define QSM_USER_WEIGHTING_KEY "QUARVEL_USER_WEIGHTING_KEY"

// Section values.
#define QSM_NOW_MARKER "_QUARVEL_DATE_"
#define QSM_UDATE_SECTION "SYS.UDATE"
#define QSM_DO_NOT_INDEX "DO_NOT_INDEX"

// Empty markers of the fixed record: a QINT or QUINT holding 0x7FFFFFFF, or
// a QFLOAT holding 2147483648.0 (bits 0x4F000000), reads back empty.
constexpr std::int32_t QSM_EMPTY_INT = 0x7FFFFFFF;
constexpr std::uint32_t QSM_EMPTY_UINT = 0x7FFFFFFFu;
constexpr float QSM_EMPTY_FLOAT = 2147483648.0f;

// Sizes of stored records.
constexpr int QSM_SCHEMA_ID_SIZE = 284;      // SCHEMA_LIST value
constexpr int QSM_TABLE_RECORD_FIXED = 264;  // TABLE_LIST value before the schema name
constexpr int QSM_NAME_FIELD = 256;
constexpr int QSM_CHARS_FIELD = 128;
constexpr std::uint32_t QSM_DF_NO_AUX = 2000000000u;
constexpr std::uint32_t QSM_DF_AUX_DEFAULT = 1000u;
