// Aggregates of REVO statements: COUNT, SUM, AVG, MAX and MIN, each over one
// section (or COUNT(*)), with DISTINCT, and with or without GROUP BY, over
// the result documents in an answer record. The documents are grouped by
// their GROUP BY values (byte-wise, the order within a group kept), every
// aggregate of the selection is computed over those same groups, and the
// answer's documents become one row per group: the group's first document
// with one section per aggregate, in selection order, named as the
// selection writes it ("SUM(pay)", "COUNT(DISTINCT t1.id)").
//
// Numbers are read from the value texts (a text that is no number reads as
// 0): QINT and QUINT (unsigned) as 64-bit integers, written in decimal;
// QFLOAT as double, written with six decimals, as AVG always is.
//
// Stateless; the type look-up without schema information reads the
// database's schema descriptions through the engine's facade.
#pragma once

#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"

// Codes of GetAggregateFunc.
enum RevoAggregateFunc {
    REVO_AGG_SUM = 1000,
    REVO_AGG_AVG = 1001,
    REVO_AGG_COUNT = 1002,
    REVO_AGG_MAX = 1003,
    REVO_AGG_MIN = 1004,
    REVO_AGG_WRONG = 1005,  // another name, or no ")"
    REVO_AGG_NONE = 1006    // no "(": not an aggregate
};

// The function of an expression "FUNC(arg)" or "FUNC(DISTINCT arg)": its
// code, the argument and the distinct flag.
int GetAggregateFunc(const std::string& expression, std::string& argument, bool& distinct);

// The data-type code (imql/revo_types.h) of a section: from the schema
// information when it lists sections, otherwise from the schema
// descriptions of the database, those listing one of `tables` first. A
// negative code when the descriptions cannot be read.
int GetDataType(const std::string& name, const Cschema_info_t& schema, const std::vector<std::string>& tables = {});

// Evaluates every aggregate of the request's section_namelist2 over the
// answer's documents, grouped by the request's groupby_section_namelist;
// the answer's documents become the group rows and total_df their number.
// Expressions that are no aggregate are passed over; without aggregates the
// documents stay. 0, -9001 (SUM or AVG of a type other than QINT, QUINT,
// QFLOAT), -9002 (MAX or MIN of a type other than those, QSTRING or QCHAR),
// -9003 (another function), or the type look-up's code; on failure the
// documents stay as they were.
int DO_Aggregate(const Cparameter_t& request, Cparameter_t& answer, const Cschema_info_t& schema);
