// The server configuration template, the script templates, environ.dat
// and the Makefile of the bundle. The Makefile turns each NAME=VALUE line
// of environ.dat into the sed command s/NAME/VALUE/g and passes every
// template through them; the scripts it writes are run from the bundle's
// root. Schema names stand in the scripts and the Makefile as shell words.
#include "export_steps.h"
#include "export_text.h"

namespace {

// Both strings are prefixes ending in a space, so an option or file name can follow directly.
// $QUARVEL_ROOT is replaced by sed when the script is made from its template, before a shell sees
// it.
const char* const kAdmin = "$QUARVEL_ROOT/bin/quarvel_dbadmin ";
const char* const kSubstitute = "\tsed -f ./environ2.dat ";

// The word of a CSV loader schema's path: load.<schema>.schema.xml.
std::string csv_schema_file(const std::string& schema) { return "load." + shell_word(schema) + ".schema.xml"; }

// The create step comes first because the loads need its tables. For the CSV format each schema
// name adds its own load line, so "a" gives ./schema/load.a.schema.xml.
std::string build_script(const T_EXPORT& info) {
    std::string out = std::string(kAdmin) + "-cf -s ./schema/create.schema.xml\n";
    // With a count of zero there is nothing to load, so the script ends after the create step.
    if (info.document_count == 0) return out;
    switch (info.format_flag) {
        case kFormatPlain: out += std::string(kAdmin) + "-li -s ./schema/load.schema.xml\n"; break;
        case kFormatXml: out += std::string(kAdmin) + "-bx -s ./schema/load.schema.xml\n"; break;
        default:
            for (const std::string& s : info.schema_lists)
                out += std::string(kAdmin) + "-qw -s ./schema/" + csv_schema_file(s) + "\n";
    }
    if (exports_xml_tables_apart(info)) out += std::string(kAdmin) + "-li -s ./schema/load.xmltable.schema.xml\n";
    return out;
}

std::string makefile(const T_EXPORT& info) {
    // The first rule is the default, so a bare make only writes the files. Slashes are escaped
    // before "=" becomes a slash, or the new delimiter would be escaped too:
    // $INSTALL_ROOT=/home/demo/x becomes s/$INSTALL_ROOT/\/home\/demo\/x/g. The doubled $$ reaches
    // sed as a single $, the end of the line.
    std::string out =
        "default: initialize\n\nall: initialize build check\n\ninitialize:\n"
        "\tsed 's/\\//\\\\\\//g' ./environ.dat | sed 's/=/\\//g' | sed 's/^/s\\//g' | sed 's/$$/\\/g/g' >  "
        "./environ2.dat\n";
    for (const char* name : {"build.sh", "run.sh", "stop.sh"})
        out += std::string(kSubstitute) + "./distdir/" + name + "-dist > ./" + name + "\n";
    out += std::string(kSubstitute) + "./distdir/config.xml-dist > ./config/config.xml\n";
    out += std::string(kSubstitute) + "./distdir/create.schema.xml-dist > ./schema/create.schema.xml\n";
    if (info.format_flag == kFormatCsv) {
        for (const std::string& s : info.schema_lists) {
            // Make reads a recipe before the shell does, so the shell word is passed through
            // make_text last; build_script needs the shell word alone.
            const std::string file = make_text(csv_schema_file(s));
            out += std::string(kSubstitute) + "./distdir/" + file + "-dist > ./schema/" + file + "\n";
        }
    } else {
        out += std::string(kSubstitute) + "./distdir/load.schema.xml-dist > ./schema/load.schema.xml\n";
    }
    if (exports_xml_tables_apart(info))
        out +=
            std::string(kSubstitute) + "./distdir/load.xmltable.schema.xml-dist > ./schema/load.xmltable.schema.xml\n";
    // environ2.dat is removed only here, after the last sed command that reads it.
    out += "\n\trm -f ./environ2.dat\nbuild:\n\tsh build.sh\n\ncheck:\n\tsh run.sh\n\tsh stop.sh\n";
    return out;
}

}  // namespace

// The $ names stay in the text for the Makefile's sed step, while the database name is written
// now. The text is converted to match the encoding its XML header declares.
int make_config_file(T_EXPORT& info) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL v3.0 Server Config file -->\n"
        "<!-- All values are case-insensitive. -->\n\n<ServerConfig>\n\t<Server ip_address=\"$IP_ADDRESS\"\n"
        "\t\tport=\"$PORT_NUMBER\"\n\t\tno_of_child=\"5\"\n\t\tquarvel_root=\"$QUARVEL_ROOT\" />\n"
        "\t<Database directory=\"$INSTALL_ROOT/volume\"\n\t\tname=\"" +
        attribute_value(info.db_name) + "\" />\n\n\t<AccessList ip=\"127.0.0.1\" />\n</ServerConfig>\n";
    return write_bundle_file(info.dist_dir + "/config.xml-dist", euc_kr_text(text));
}

int make_misc_file(T_EXPORT& info) {
    const std::pair<std::string, std::string> files[] = {
        {info.dist_dir + "/build.sh-dist", build_script(info)},
        {info.dist_dir + "/run.sh-dist",
         "$QUARVEL_ROOT/bin/quarveld -D ./config/config.xml\n$QUARVEL_ROOT/bin/quarveld_check $PORT_NUMBER "
         "$IP_ADDRESS\n"},
        {info.dist_dir + "/stop.sh-dist", "sleep 2\n$QUARVEL_ROOT/bin/quarveld_stop ./config/config.xml\n"},
        // 9000: the default must be a TCP port.
        {info.root_dir + "/environ.dat", "$INSTALL_ROOT=/home/demo/" + info.db_name +
                                             "\n$QUARVEL_ROOT=/home/demo/quarvel\n$IP_ADDRESS=127.0.0.1\n"
                                             "$PORT_NUMBER=9000"},
        {info.root_dir + "/Makefile", makefile(info)},
    };
    // Stops at the first failed write and leaves the files already written in place.
    for (const auto& [path, text] : files)
        if (write_bundle_file(path, text) != 0) return 1;
    return 0;
}
