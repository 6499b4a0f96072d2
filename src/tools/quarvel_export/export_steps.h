// The writers of the export bundle, each one step of quarvel_export:
// the definition files (database schema command file, stop-word files,
// the loader schema of the chosen format), the server configuration
// template, the script templates with environ.dat and the Makefile, and
// the data files of one table.
//
// Bundle layout, under root_dir:
//   distdir/create.schema.xml-dist       database schema command file
//   distdir/load.schema.xml-dist         loader schema, plain or xml format
//   distdir/load.<schema>.schema.xml-dist  CSV loader schema per schema
//   distdir/load.xmltable.schema.xml-dist  XML-type tables (xml and csv)
//   distdir/config.xml-dist, build.sh-dist, run.sh-dist, stop.sh-dist
//   stopword/stopword_<schema>.txt, data/<table>.export.%09d.<ext>
//   environ.dat (placeholder values), Makefile
// The files declared euc-kr carry every text in EUC-KR, characters
// EUC-KR lacks as character references; the CSV loader schemas are UTF-8.
//
// Each writer opens the database through the run's `rm_m` in
// concurrent-store mode and closes it before it returns; its messages go
// to standard output. Each returns 0, or non-zero after a failure.
#pragma once

#include <string>

#include "export_info.h"
#include "qsm/section_t.h"

int do_export_stopword(rm_m& rm, const T_EXPORT& info);
int do_export_create_schema(rm_m& rm, T_EXPORT& info);
int do_export_loader_schema_plain(rm_m& rm, T_EXPORT& info);
int do_export_loader_schema_xml(rm_m& rm, T_EXPORT& info);
int do_export_loader_schema_csv(rm_m& rm, T_EXPORT& info);
// The plain loader schema of the XML-type tables in the xml and csv
// formats (distdir/load.xmltable.schema.xml-dist); 0 without such tables.
int do_export_loader_schema_xmltable(rm_m& rm, T_EXPORT& info);

// Whether the run writes load.xmltable.schema.xml-dist.
bool exports_xml_tables_apart(const T_EXPORT& info);

int make_config_file(T_EXPORT& info);
int make_misc_file(T_EXPORT& info);

// The data files of one table. 0, or the failing code. Each value that the
// format's loader would not give back unchanged is reported on its own
// line and counted in `warnings`.
int do_export_table(rm_m& rm, const std::string& table, const T_EXPORT& info, long& warnings);
int do_export_table_xml(const std::string& table, const T_EXPORT& info);

// The pieces of a data file in the run's format, appended to `out`.
void set_filename(const T_EXPORT& info, int n, std::string& name);
void append_file_header(const T_EXPORT& info, std::string& out);
void append_file_tail(const T_EXPORT& info, std::string& out);
void append_document_header(const T_EXPORT& info, std::string& out);
void append_document_tail(const T_EXPORT& info, std::string& out);
// One section, its value already in the file's encoding; `last` for the
// document's last section (no CSV separator after it).
void append_section_pair(const T_EXPORT& info, const std::string& name, const std::string& value, bool last,
                         std::string& out);
