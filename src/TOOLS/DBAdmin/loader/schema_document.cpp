// Reading loader schema files (see schema_document.h).
#include "schema_document.h"

#include "share/QuarvelDomErr.h"
#include "share/file_util.h"
#include "share/iconv_str.h"

namespace loader_schema_detail {

// The order of steps matters to the caller: `parser` is untouched on -2, but already replaced when
// xml_error comes back. `encoding` is set only on success.
int ReadSchemaDocument(const std::string& filename, int xml_error, std::unique_ptr<QuarvelDomParser>& parser,
                       std::string& encoding) {
    FileUtil fu;
    std::string text;
    if (fu.ReadFile2(filename, text) != 0 || text.empty()) return -2;
    std::string converted;
    convert_code_euckr2utf8(text, converted);
    const std::size_t nul = converted.find('\0');
    if (nul != std::string::npos) converted.resize(nul);

    parser = std::make_unique<QuarvelDomParser>();
    // A parse that reports success but yields no document counts as a failure too, so the document
    // used below is not null.
    if (parser->CallXercesXMLParser(converted.c_str(), "XML_BUFFER") != 0 || parser->GetDocument() == nullptr)
        return xml_error;
    const XMLCh* declared = parser->GetDocument()->getXmlEncoding();
    // A null and an empty encoding both fall back to "UTF-8".
    encoding = declared != nullptr && *declared != 0 ? quarvel_xml_to_utf8(declared) : "UTF-8";
    return 0;
}

void ReadRootNames(DUAttribute& attrs, std::string& database, std::string& volume, std::string& root) {
    database = attrs.getValue("DATABASE-NAME");
    volume = attrs.getValue("VOLUME-DIR");
    root = attrs.getValue("QUARVEL-ROOT");
}

// The result of the expansion call is not passed on, so callers judge by the list alone;
// LoaderSchema turns an empty one into -5042.
std::vector<std::string> ExpandInputFiles(const std::string& pattern) {
    std::vector<std::string> files;
    if (pattern.empty()) return files;
    FileUtil fu;
    fu.ExpandPathFile(pattern, files);
    return files;
}

// The first empty name decides: with both volume and root missing the result is -5034. Only
// emptiness is tested, not whether the directories exist.
int CheckSchemaRoot(const std::string& database, const std::string& volume, const std::string& root,
                    std::string& errmsg) {
    if (database.empty()) {
        errmsg = "LoaderSchema database-name";
        return -5033;
    }
    if (volume.empty()) {
        errmsg = "LoaderSchema volume-dir";
        return -5034;
    }
    if (root.empty()) {
        errmsg = "LoaderSchema quarvel-root";
        return -5035;
    }
    return 0;
}

// A null `struct_name` means the map has no structure to check, while a pointer to an empty string
// is an error. An empty encoding is caught before the lookup, so it gives -5062 and not -5063. The
// later messages can quote the table because it is known to be given by then.
int CheckMapFields(const std::string& table, const std::string* struct_name, const std::string& encoding,
                   const std::set<std::string>& allowed, std::string& errmsg) {
    if (table.empty()) {
        errmsg = "<LoaderMap table=...>";
        return -5055;
    }
    if (struct_name != nullptr && struct_name->empty()) {
        errmsg = "<LoaderMap table='" + table + "' doc-structure=..>";
        return -5060;
    }
    if (encoding.empty()) {
        errmsg = "<LoaderMap table='" + table + "' encoding=..>";
        return -5062;
    }
    if (allowed.count(encoding) == 0) {
        errmsg = "\"" + encoding + "\"";
        return -5063;
    }
    return 0;
}

// The leading space separates the name from text already in the message, as callers append this
// detail.
std::string ElementDetail(QuarvelDomParser& parser, const xercesc::DOMNode* node) {
    return " '" + parser.GetNodeName(node) + "'";
}

}  // namespace loader_schema_detail
