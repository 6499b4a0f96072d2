// The REVO handlers: a structured statement parsed, validated and run, its
// result left where the answer's query_type says (1 a result set, 2 a join
// and 3 an aggregate in a table of the temporary database, 4 the answer
// itself for SHOW TABLES and DESC), and the pages of such a result.
//
// Results of kinds 2 and 3 stay in their table until a later join or
// aggregate of any worker takes that table again in the shared turn; any
// worker can page them meanwhile (the row count is read from the table),
// and a page of a result whose table was taken again is refused (the
// generation in the result's name no longer matches).
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "answer_highlight.h"
#include "handler_common.h"
#include "handlers.h"
#include "imql/REVOException.h"
#include "imql/REVOParser.h"
#include "imql/REVOPostprocessor.h"
#include "imql/REVOPreprocessor.h"
#include "imql/revo_aggregate.h"
#include "imql/revo_join.h"
#include "imql/revo_types.h"
#include "server_state.h"
#include "varivuz/QRedo.h"

namespace {

int revo_error(Cparameter_t& answer, int code, const std::string& message) {
    answer.errcode = code;
    answer.errmsg = message;
    return code;
}

bool numeric_section(const std::string& name, const std::vector<std::string>& tables) {
    return RevoIsNumeric(GetDataType(name, Cschema_info_t(), tables));
}

// Sorts the set by each section, the last first, so the first decides
// (the section sort is stable); `ascending` per section. The sorted set's
// number, or the code of the failing pass in the answer.
int sort_passes(q_rec_t set, const std::vector<std::string>& sections, const std::vector<bool>& ascending,
                const std::vector<std::string>& tables, Cparameter_t& answer, q_rec_t& sorted) {
    // A section named again decides nothing more.
    std::vector<std::size_t> passes;
    for (std::size_t k = 0; k < sections.size(); ++k)
        if (std::find(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(k), sections[k]) ==
            sections.begin() + static_cast<std::ptrdiff_t>(k))
            passes.push_back(k);
    Cparameter_t in;
    in.set_id = set;
    for (auto k = passes.rbegin(); k != passes.rend(); ++k) {
        in.section_namelist = {sections[*k]};
        in.order = *k < ascending.size() ? !ascending[*k] : false;
        in.sorting_key_type = numeric_section(sections[*k], tables) ? 1 : 0;
        Cparameter_t out;
        if (int rc = DO_SortBySection(in, out); rc != 0) return answer_error(answer, rc);
        in.set_id = out.set_id;
    }
    sorted = in.set_id;
    return 0;
}

// The sections of the stored rows with their data types: the join's, or
// those of the table's schema for an aggregate over one table.
Cschema_info_t row_types(const Cschema_info_t& joined, const std::vector<Cschema_info_t>& schemas,
                         const std::vector<std::string>& tables) {
    if (!joined.basic_sections.empty() || tables.empty()) return joined;
    for (const Cschema_info_t& s : schemas)
        for (const Ctable_info_t& t : s.tables)
            if (t.table_name == tables.front()) return s;
    return joined;
}

int schema_view(const SchemaViewStatement& view, const std::vector<Cschema_info_t>& schemas, Cparameter_t& answer) {
    REVOPostprocessor post;
    answer.query_type = 4;
    if (view.isDescOp()) {
        answer.result_table_name = view.getTableName();
        post.descTable(schemas, answer.schemas, view.getTableName());
        if (answer.schemas.empty()) return revo_error(answer, -9022, "REVO - Wrong table name");
        return 0;
    }
    post.showTables(schemas, answer.table_namelist);
    return 0;
}

}  // namespace

int DO_DocumentsFromREVOResult(const Cparameter_t& request, Cparameter_t& answer) {
    say("id:" + std::to_string(request.set_id) + " s:" + std::to_string(request.counter));
    QRedo engine;
    if (int rc = engine.Q_DocumentList(request.set_id, request.start_position, request.counter,
                                       request.section_namelist, request.flag, answer.documents);
        rc != 0)
        return answer_error(answer, rc);
    if (!answer.documents.empty()) {
        if (int rc = DO_Aggregate(request, answer, Cschema_info_t()); rc != 0) return answer_error(answer, rc);
    }
    if (request.set_id != 0) {
        Cparameter_t info;
        if (int rc = read_set_terms_for(request, info); rc != 0) return answer_error(answer, rc);
        processPlainHighlight(request, answer, info);
    }
    return 0;
}

int DO_REVORetrieve(const Cparameter_t& request, Cparameter_t& answer) {
    // The statement's tables are free to be paged (and taken again) once it
    // is answered, on every path.
    struct EndJob {
        ~EndJob() {
            if (tdm) tdm->ReleaseTables();
        }
    } end_job;
    std::vector<Cschema_info_t> schemas;
    {
        QRedo engine;
        if (int rc = engine.Q_DBInfo(schemas, false); rc != 0) return answer_error(answer, rc);
    }
    REVOParser::setDebugLevel(3);
    REVOParser parser;
    ManipulativeStatement* select = nullptr;
    SchemaViewStatement* view = nullptr;
    const int parsed = parser.parseREVO(select, view, request.query);
    std::unique_ptr<ManipulativeStatement> ownSelect(select);
    std::unique_ptr<SchemaViewStatement> ownView(view);
    if (parsed == -1) return revo_error(answer, -9021, parser.getErrorMsg());
    if (!parser.isManipulativeStatement()) return view ? schema_view(*view, schemas, answer) : 0;
    if (!select) return revo_error(answer, -9021, parser.getErrorMsg());

    REVOPreprocessor pre;
    try {
        pre.preprocess(schemas, select);
    } catch (const REVOException& e) {
        return revo_error(answer, -9021, e.what());
    }
    Cparameter_t P;
    P.space_operator = request.space_operator;
    P.method = request.method;
    P.term_expansion = request.term_expansion;
    pre.copyTo(P);

    Cschema_info_t joined;
    if (!pre.hasWhereClause()) {
        if (int rc = DO_BrowseAllDocuments(P, answer); rc != 0) return rc;
        answer.query_type = 1;
    } else if (pre.hasJoinCondition()) {
        if (int rc = DO_Join(P, answer); rc != 0) return answer_error(answer, rc);
        say("1");
        P.start_position = 0;
        P.counter = answer.total_df;
        P.result_table_name = answer.result_table_name;
        if (answer.total_df != 0) {
            if (int rc = DO_GetJoinResult(P, answer, joined); rc != 0) return answer_error(answer, rc);
            say("Agggggg - d size:" + std::to_string(answer.documents.size()));
            if (!answer.documents.empty()) {
                if (int rc = DO_Aggregate(P, answer, joined); rc != 0) return answer_error(answer, rc);
            }
        }
        answer.query_type = 2;
    } else {
        if (int rc = DO_Retrieve(P, answer); rc != 0) return rc;
        answer.query_type = 1;
    }
    P.set_id = answer.set_id;
    P.start_position = 0;
    P.counter = answer.total_df;
    P.query_type = answer.query_type;

    if (pre.hasAggregation() || pre.hasJoinCondition()) {
        if (pre.hasAggregation() && !pre.hasJoinCondition()) {
            q_rec_t grouped = 0;
            const std::vector<bool> up(P.groupby_section_namelist.size(), true);
            if (int rc = sort_passes(P.set_id, P.groupby_section_namelist, up, P.table_namelist, answer, grouped);
                rc != 0)
                return rc;
            P.set_id = grouped;
            if (int rc = DO_DocumentsFromREVOResult(P, answer); rc != 0) return rc;
        }
        P.counter = static_cast<uint32_t>(answer.documents.size());
        try {
            REVOPostprocessor post;
            post.postprocess(schemas, P, answer.documents);
        } catch (const REVOException& e) {
            return revo_error(answer, -9021, e.what());
        }
        // The stored rows are what the statement answers (duplicates gone).
        answer.total_df = static_cast<uint32_t>(answer.documents.size());
        answer.result_table_name.clear();
        if (answer.total_df != 0) {
            if (int rc = StoreAggResult(row_types(joined, schemas, P.table_namelist), answer.documents,
                                        answer.result_table_name);
                rc != 0)
                return answer_error(answer, rc);
        }
        answer.documents.clear();
        if (pre.hasAggregation()) answer.query_type = 3;
    } else {
        q_rec_t set = P.set_id;
        if (pre.isDistinct()) {
            Redo engine;
            q_rec_t unique = 0;
            uint32_t total = 0;
            if (int rc = engine.UniqueSet(set, P.section_namelist, unique, total); rc != 0)
                return answer_error(answer, rc);
            say("SetIDIn: " + std::to_string(set) + " SetIDOut: " + std::to_string(unique));
            set = unique;
            answer.total_df = total;
        }
        q_rec_t sorted = set;
        if (int rc =
                sort_passes(set, P.orderby_section_namelist, P.ordering_typelist, P.table_namelist, answer, sorted);
            rc != 0)
            return rc;
        answer.set_id = sorted;
    }
    answer.section_namelist = P.section_namelist;
    say("5");
    return 0;
}

int DO_REVOGetDocumentsFromResult(const Cparameter_t& request, Cparameter_t& answer) {
    switch (request.query_type) {
        case 1: say("set id: " + std::to_string(request.set_id)); return DO_DocumentsFromREVOResult(request, answer);
        case 2:
        case 3: {
            say("TBL Name: " + request.result_table_name + "start: " + std::to_string(request.start_position) +
                ", counter: " + std::to_string(request.counter));
            if (request.total_df == 0) {
                answer.total_df = 0;
                return 0;
            }
            // An aggregate result is answered whole, whatever page is asked.
            const bool whole = request.query_type == 3;
            const uint32_t start = whole ? 0 : request.start_position;
            const uint32_t count = whole ? UINT32_MAX : request.counter;
            if (int rc = SelectTemporaryTable(request.result_table_name, start, count, answer); rc != 0)
                return answer_error(answer, rc);
            return 0;
        }
        default: return 0;
    }
}
