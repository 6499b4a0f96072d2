/*
 * Converts stored UTF-8 to EUC-KR and escapes text for XML attributes, shell words and Makefile
 * recipes, each function building its result without shared state.
 */
#include "export_text.h"

#include "share/iconv_str.h"
#include "share/string_util.h"

// `out` is cleared before `utf8` is read, so the two must not be the same string.
bool to_euc_kr(const std::string& utf8, std::string& out, Lacking lacking) {
    out.clear();
    const int rc = AppendUtf8AsEucKr(utf8, out, [lacking](unsigned cp, std::string& to) {
        if (lacking == Lacking::Reference)
            to.append("&#").append(std::to_string(cp)).append(";");
        else
            to += '?';
    });
    // On failure any partial output is replaced by the unconverted input, and the result is false.
    if (rc < 0) out = utf8;
    return rc == 1;
}

std::string euc_kr_text(const std::string& utf8, Lacking lacking) {
    std::string out;
    to_euc_kr(utf8, out, lacking);
    return out;
}

std::string attribute_value(const std::string& text) {
    // Tab and line ends as references: the reader would turn them into blanks.
    std::string out;
    // Markup is escaped first, so the "&" of the references added below is not escaped again.
    for (char c : StringUtil::MarkupEscape(text)) {
        if (c == '\t')
            out += "&#9;";
        else if (c == '\n')
            out += "&#10;";
        else if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

std::string shell_word(const std::string& text) {
    // An empty word must be quoted, or the shell would drop it.
    bool plain = !text.empty();
    for (unsigned char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            plain = false;
    if (plain) return text;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each quote closes, adds \' and reopens: it's
    // gives 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Make turns "$$" back into "$" before the shell runs, so apply this after shell_word.
std::string make_text(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '$' ? std::string("$$") : std::string(1, c);
    return out;
}
