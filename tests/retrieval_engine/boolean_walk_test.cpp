// The boolean and the vector-boolean model walk a query the same way: the
// same documents for each operator, and the same codes for a node that is
// neither operand nor operator, an unknown operator and a short truncation;
// and the steps the walk takes over queries with and without stop words.
#include <gtest/gtest.h>

#include "support/model_fixture.h"
#include "varivuz/Boolean.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/RedoOperation.h"
#include "varivuz/model_common.h"

using namespace engine_test;

namespace {

using Hits = std::set<std::pair<short, unsigned>>;

class BooleanWalk : public ModelTest {
protected:
    int boolean(const std::vector<RureDavar>& q, ZEZORerevoVuri_v& r) {
        Boolean m(tables, q);
        int rc = m.Evaluate();
        return rc != 0 ? rc : m.Result(0, r, false);
    }
    int vectorBoolean(const std::vector<RureDavar>& q, ZEZORerevoVuri_v& r) {
        VectorBoolean m(tables, q, 7, false);
        int rc = m.Evaluate();
        return rc != 0 ? rc : m.Result(r, 0.0);
    }
};

TEST_F(BooleanWalk, BothModelsFindTheSameDocuments) {
    const struct {
        std::vector<RureDavar> query;
        Hits hits;
    } cases[] = {
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_AND)}, {doc("t1", 1), doc("t1", 4)}},
        {{term("B", "bird"), term("B", "fish"), op(QOPERATOR_OR)},
         {doc("t1", 3), doc("t1", 4), doc("t1", 5), doc("t2", 2)}},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_NOT)}, {doc("t1", 2), doc("t2", 1)}},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_WITHIN, 1)}, {doc("t1", 1)}},
        {{term("B", "dog"), term("B", "cat"), op(QOPERATOR_WITHIN, 2)}, {}},
        {{term("B", "dog"), term("B", "cat"), op(QOPERATOR_NEAR, 2)}, {doc("t1", 1), doc("t1", 4)}},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_AND), term("B", "fish"), op(QOPERATOR_AND)}, {doc("t1", 4)}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ZEZORerevoVuri_v b, v;
        ASSERT_EQ(boolean(cases[i].query, b), 0) << i;
        ASSERT_EQ(vectorBoolean(cases[i].query, v), 0) << i;
        EXPECT_EQ(hits(b), cases[i].hits) << i;
        EXPECT_EQ(hits(v), cases[i].hits) << i;
    }
}

TEST_F(BooleanWalk, BothModelsRefuseTheSameQueries) {
    RureDavar set;
    set.NodeType = QNODE_SET;
    g.reg->SetMaxAsteriskQueryLength(3);
    const struct {
        std::vector<RureDavar> query;
        int code;
    } cases[] = {
        {{set}, -2400},
        {{term("B", "cat"), set}, -2400},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_UNDEF)}, -2901},
        {{term("B", "ca*", QOPERAND_CONTAIN)}, -2910},
        {{term("B", "cat"), term("B", "ca*", QOPERAND_CONTAIN), op(QOPERATOR_OR)}, -2910},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ZEZORerevoVuri_v b, v;
        EXPECT_EQ(boolean(cases[i].query, b), cases[i].code) << i;
        EXPECT_EQ(vectorBoolean(cases[i].query, v), cases[i].code) << i;
    }
}

// The steps of the walk, operands by their term and operators by their
// code: a stop-word operand leaves with the operator that joined it (a NOT
// that loses its left operand with its right one too), and a query without
// one is walked node for node as it was parsed.
TEST(BooleanWalkSteps, StopWordOperandsLeaveWithTheirOperatorAndOthersKeepTheirOrder) {
    auto stop = [](const std::string& t) { return term("B", t, QOPERAND_EQUAL, true); };
    auto b = [](const std::string& t) { return term("B", t); };
    const std::string AND = "&", OR = "|", NOT = "!", NEAR = "/N";
    const struct {
        std::vector<RureDavar> query;
        std::vector<std::string> steps;
    } cases[] = {
        {{b("cat")}, {"cat"}},
        {{b("cat"), b("dog"), op(QOPERATOR_AND)}, {"cat", "dog", AND}},
        {{b("cat"), b("dog"), op(QOPERATOR_OR), b("fish"), op(QOPERATOR_NOT)}, {"cat", "dog", OR, "fish", NOT}},
        {{b("cat"), b("dog"), b("fish"), op(QOPERATOR_NEAR, 3), op(QOPERATOR_AND)},
         {"cat", "dog", "fish", NEAR, AND}},
        {{stop("the"), b("dog"), op(QOPERATOR_AND)}, {"dog"}},
        {{b("cat"), stop("the"), op(QOPERATOR_NOT)}, {"cat"}},
        {{stop("the"), b("dog"), op(QOPERATOR_NOT)}, {}},
        {{b("cat"), stop("the"), op(QOPERATOR_OR), b("fish"), op(QOPERATOR_AND)}, {"cat", "fish", AND}},
        {{stop("a"), stop("the"), op(QOPERATOR_AND), b("fish"), op(QOPERATOR_OR)}, {"fish"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::vector<std::string> steps;
        std::vector<RureDavar> conditions;
        const int rc = WalkBooleanQuery(
            cases[i].query, {"t1"}, false, conditions,
            [&](const RureDavar& n) {
                steps.push_back(n.Terms[0]);
                return 0;
            },
            [&](int operation, const RureDavar&) {
                steps.push_back(operation == RedoOperation::OP_AND    ? AND
                                : operation == RedoOperation::OP_OR   ? OR
                                : operation == RedoOperation::OP_NOT  ? NOT
                                : operation == RedoOperation::OP_NEAR ? NEAR
                                                                      : "?");
                return 0;
            });
        EXPECT_EQ(rc, 0) << i;
        EXPECT_EQ(steps, cases[i].steps) << i;
        EXPECT_TRUE(conditions.empty()) << i;
    }
}

}  // namespace
