// The dumps of the open XML-type table: every stored document (one per root
// of the table's root list) written to a file of its own, as XML text or as
// the tagged-text node records the loader reads back.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "share/diagnostics.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "share/tool_stop.h"

namespace {

// Only these four spellings count; any other, such as "Utf-8", sends the text through the
// converter.
bool is_utf8_name(const std::string& e) { return e == "UTF-8" || e == "utf-8" || e == "UTF8" || e == "utf8"; }

// "%09d" of the document's position.
std::string numbered(unsigned n) {
    // Nine digits is a minimum width, not a limit: 1 gives "000000001", and a ten-digit number is
    // printed in full and still fits the buffer.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%09d", static_cast<int>(n));
    return buf;
}

// Creates (truncating) and writes the file: 0, or -1 after its message.
int write_dump(const std::string& table, const std::string& name, const std::string& text) {
    // The table name is tested first because the file name is built from it; if it fails,
    // WriteFile is not called.
    FileUtil fu;
    if (!IsFileSafeName(table) || fu.WriteFile(name, text) != 0) {
        DiagnoseLine(DiagStream::Err, "File open error ! (" + name + ")");
        return -1;
    }
    return 0;
}

}  // namespace

// Writes one numbered file per root and stops at the first error, leaving the files already
// written. A return of -1 means that a file could not be written and the message has been printed;
// other failures return a code, with the document id in m_errmsg if one document was at fault. A
// requested stop ends the loop and still returns 0.
int DataManager::DumpXml(const std::string& table_name, const std::string& output_encoding,
                         const std::string& element_name, const std::string& attribute_name,
                         const std::string& system_section_name) {
    m_errmsg.clear();
    if (int rc = needTable(); rc != 0) return rc;
    std::vector<q_rec_t> roots;
    if (rm->getRoot(nullptr, m_table_handler, roots) != 0) return -5223;
    // A stopped tool (share/tool_stop.h) ends after the document in hand.
    for (std::size_t i = 0; i < roots.size() && !tool_stop::Requested(); ++i) {
        std::string text;
        if (rm->ReproduceXmlDocument(nullptr, m_table_handler, m_table_schema, roots[i], text, element_name,
                                     attribute_name, system_section_name) != 0) {
            m_errmsg = "document id - " + std::to_string(roots[i]);
            return -5223;
        }
        // The rebuilt text is taken as UTF-8 and converted before the XML declaration is put in
        // front, so the declaration names the encoding the body has by then.
        if (!is_utf8_name(output_encoding)) {
            std::string converted;
            if (IconvString2(text, "UTF-8", converted, output_encoding) != 0) {
                DiagnoseLine(DiagStream::Err, "conversion error: " + output_encoding);
                m_errmsg = "document id - " + std::to_string(roots[i]);
                return -5223;
            }
            text.swap(converted);
        }
        // Numbers follow the position in the root list, starting at 1, and are not document ids.
        const std::string name = table_name + "_" + numbered(static_cast<unsigned>(i + 1)) + ".xml";
        if (write_dump(table_name, name, "<?xml version='1.0' encoding='" + output_encoding + "'?>\n" + text) != 0)
            return -1;
    }
    return 0;
}

// Works like DumpXml, but each root is expanded into node records whose texts are joined into one
// file. show_flag selects the file name and the progress line, and utf8_encoding_flag selects the
// output encoding.
int DataManager::DumpTxt(const std::string& file_prefix, std::string table_name, int utf8_encoding_flag,
                         int show_flag) {
    m_errmsg.clear();
    if (int rc = needTable(); rc != 0) return rc;
    std::vector<q_rec_t> roots;
    if (rm->getRoot(nullptr, m_table_handler, roots) != 0) return -5223;
    for (std::size_t i = 0; i < roots.size() && !tool_stop::Requested(); ++i) {
        std::vector<_QuarvelRecord> records;
        // Both start afresh for every root, so nothing carries over from one document's records to
        // the next.
        unsigned counter = 1, firstChild = 0;
        if (rm->GenerateQuarvelDocument(nullptr, m_table_handler, m_table_schema, records, roots[i], counter, 1, 0,
                                        firstChild) != 0) {
            m_errmsg = "document id - " + std::to_string(roots[i]);
            return -5223;
        }
        // The order in the file is set by compareQuarvelRecord, not by the order in which the
        // records were generated, so the sort must come before the texts are joined.
        std::sort(records.begin(), records.end(), compareQuarvelRecord);
        std::string text;
        for (const _QuarvelRecord& r : records) text += r.text;

        const std::string number = numbered(static_cast<unsigned>(i + 1));
        std::string name;
        // For the second document of table T with prefix "out/", this gives
        // "out/T.export.000000002.dat"; with show_flag 0 the name is "T_000000002.txt" and the
        // prefix is not used.
        if (show_flag != 0) {
            name = file_prefix + table_name + ".export." + number + ".dat";
            Diagnose(DiagStream::Out, "dumping table[" + table_name + "] to file[" + name + "]\n");
        } else {
            name = table_name + "_" + number + ".txt";
        }
        // A nonzero flag writes the text as generated; zero passes it through UECONVCODE first.
        if (write_dump(table_name, name, utf8_encoding_flag != 0 ? text : UECONVCODE(text)) != 0) return -1;
    }
    return 0;
}
