/*
 * Fills the handlers' error answers, with answer_result going through answer_error to
 * make_up_error_msg, and turns request sections and table ids into the documents and names the
 * data manager works with.
 */
#include "handler_common.h"

#include "share/quarvel_error.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

std::string make_up_error_msg(int code, const std::string& detail) {
    std::string text = QuarvelError::GetErrorMsg(code);
    if (!detail.empty()) text += " - \"" + detail + "\"";
    return text;
}

int answer_error(Cparameter_t& answer, int code, const std::string& detail) {
    answer.errcode = code;
    answer.errmsg = make_up_error_msg(code, detail);
    return code;
}

// On 0 the answer's error fields stay as they were; they are not reset.
int answer_result(Cparameter_t& answer, int code) { return code == 0 ? 0 : answer_error(answer, code); }

std::vector<section_t> to_document(const std::vector<Csection_t>& sections) {
    std::vector<section_t> doc;
    doc.reserve(sections.size());
    for (const Csection_t& s : sections)
        doc.emplace_back(s.section_name, static_cast<std::int32_t>(s.section_value.size()), s.section_value);
    return doc;
}

int table_name_of(short table_id, std::string& name) {
    // Without a table set the caller gets an ordinary lookup error.
    if (!tablesInfo) return -2102;
    return tablesInfo->FindTable(table_id, name);
}
