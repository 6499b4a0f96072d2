// The parameter record and its object classes.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "protocol/ObjectClasses.h"

namespace {

// The record is declared without braces, so a plain number in it has a definite value only if the
// class sets it itself. That is why false and 0 are checked along with the 1 and -1 defaults.
TEST(ObjectClasses, DefaultsThatAreNotZero) {
    const Cparameter_t p;
    EXPECT_EQ(p.pivot_node.system_section.order, 1);
    EXPECT_EQ(p.integrate.sorting_key_type, -1);
    EXPECT_EQ(p.integrate.group_type, 1);
    EXPECT_FALSE(p.distinct);
    EXPECT_EQ(p.query_type, 0);
    EXPECT_EQ(Cdisplay_t{}.statement_no, 0);
    EXPECT_EQ(Ckeyword_weight_t{}.weight, 0.0);
}

// Every field is first given a value other than its default, so a kept field and a reset one can
// be told apart. After clear() a reused record still carries its old query, result table name and
// keyword weights, and errmsg outlives errcode, so a message left there does not mean an error.
TEST(ObjectClasses, ClearKeepsWhatItKeeps) {
    Cparameter_t p;
    p.query = "q";
    p.errmsg = "e";
    p.primary_key = "pk";
    p.element_name = "el";
    p.attribute_name = "at";
    p.errcode = -1;
    p.set_id = 3;
    p.similarity_value = 0.5f;
    p.distinct = true;
    p.query_type = 2;
    p.result_table_name = "temp.1";
    p.integrate.counter = 4;
    p.pivot_node.table_id = 5;
    p.documents.resize(2);
    p.ordering_typelist = {true};
    p.user_keyword_weight_list.push_back({"S", "k", 1.0});
    p.clear();
    EXPECT_EQ(p.query, "q");
    EXPECT_EQ(p.errmsg, "e");
    EXPECT_EQ(p.primary_key, "pk");
    EXPECT_TRUE(p.distinct);
    EXPECT_EQ(p.query_type, 2);
    EXPECT_EQ(p.result_table_name, "temp.1");
    EXPECT_EQ(p.integrate.counter, 4u);
    EXPECT_EQ(p.pivot_node.table_id, 5);
    EXPECT_EQ(p.user_keyword_weight_list.size(), 1u);
    EXPECT_EQ(p.element_name, "");
    EXPECT_EQ(p.attribute_name, "");
    EXPECT_EQ(p.errcode, 0);
    EXPECT_EQ(p.set_id, 0u);
    EXPECT_EQ(p.similarity_value, 0.0f);
    EXPECT_TRUE(p.documents.empty());
    EXPECT_TRUE(p.ordering_typelist.empty());
}

// trans_binvalue hands over a malloc'd buffer that the caller frees. Three bytes make exactly one
// base64 group, four characters with no padding.
TEST(ObjectClasses, RawBytesTravelAsBase64) {
    const Csection_t s("BLOB", "abc", 3);
    EXPECT_EQ(s.section_name, "BLOB");
    EXPECT_EQ(s.section_value, "YWJj");
    char* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(s.trans_binvalue(bytes, length), 0);
    EXPECT_EQ(length, 3u);
    // Four bytes are compared though the length is 3: a NUL follows the decoded bytes and is not
    // counted.
    EXPECT_EQ(std::memcmp(bytes, "abc\0", 4), 0);
    std::free(bytes);

    // Zeros at both ends show that the length argument counts, not a terminator. Four bytes leave
    // one over a full group, so the padding must not be counted as decoded bytes.
    const unsigned char binary[] = {0, 255, 10, 0};
    const Csection_t b("B", reinterpret_cast<const char*>(binary), 4);
    ASSERT_EQ(b.trans_binvalue(bytes, length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(bytes, binary, 4), 0);
    std::free(bytes);

    const Csection_t none("N", nullptr, 5);
    EXPECT_EQ(none.section_value, "");
    // The pointer was freed above, so it is given a known address; a return of 1 must leave it
    // alone, and the caller then has nothing to free.
    bytes = reinterpret_cast<char*>(&length);
    EXPECT_EQ(none.trans_binvalue(bytes, length), 1);
    EXPECT_EQ(bytes, reinterpret_cast<char*>(&length));  // untouched
}

TEST(ObjectClasses, HighlightedValue) {
    Csection_t s;
    s.section_value = "hello world";
    EXPECT_EQ(s.getSectionValue("[b]", "[/b]"), "hello world");  // no passages
    s.offset_list = {6};
    s.length_list = {5};
    // The marked text is kept in hl_section_value once built, so it is emptied after the passages
    // change, or a text from the earlier call could be returned.
    s.hl_section_value.clear();
    EXPECT_EQ(s.getSectionValue("[b]", "[/b]"), "hello [b]world[/b]");
    EXPECT_EQ(s.getSectionValue("<", ">"), "hello [b]world[/b]");  // built once
    EXPECT_EQ(s.getSectionValue(), "hello world");

    Csection_t two;
    two.section_value = "abcdef";
    // Offsets count in the plain value, not in the text with marks already added: 3 is still the
    // "d" after "<a>" has gone in.
    two.offset_list = {0, 3};
    two.length_list = {1, 2};
    EXPECT_EQ(two.getSectionValue("<", ">"), "<a>bc<de>f");
}

// The value has 5 bytes: the passage at 3 is cut from 10 bytes to the 2 that remain, and the one
// at 40 adds no marks. An unchecked substr at 40 would throw.
TEST(ObjectClasses, PassagesOutsideTheValueDoNotThrow) {
    Csection_t s;
    s.section_value = "short";
    s.offset_list = {3, 40};
    s.length_list = {10, 2};
    EXPECT_EQ(s.getSectionValue("<", ">"), "sho<rt>");
}

// The change is made two levels down, in a section of a document, where a copy that shared its
// lists would show it in the source.
TEST(ObjectClasses, CopiesShareNothing) {
    Cparameter_t source;
    Cdocument_t d;
    d.sections.push_back({});
    d.sections[0].section_value = "original";
    source.documents.push_back(d);
    Cparameter_t copy = source;
    copy.documents[0].sections[0].section_value = "changed";
    EXPECT_EQ(source.documents[0].sections[0].section_value, "original");
}

}  // namespace
