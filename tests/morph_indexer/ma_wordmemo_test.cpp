// The bounded word memo: lookups over a full table, emptying when full (by
// words and by bytes) and when the dictionaries change.
#include <gtest/gtest.h>

#include <string>

#include "ma_dic.h"
#include "ma_wordmemo.h"

namespace {

std::string Found(WordMemo& m, const std::string& key) {
    std::string_view v;
    return m.Find(key, &v) ? std::string(v) : "<none>";
}

TEST(MaWordMemo, EveryKeyOfAFullTableIsFound) {
    WordMemo m(1000, 1 << 20);
    for (int i = 0; i < 1000; ++i) m.Add("word" + std::to_string(i), "value" + std::to_string(i));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Found(m, "word" + std::to_string(i)), "value" + std::to_string(i)) << i;
    EXPECT_EQ(Found(m, "word1000"), "<none>");
    EXPECT_EQ(Found(m, "word"), "<none>");
    m.Add("", "");  // an empty key and value are kept like any other
    EXPECT_EQ(Found(m, ""), "");
}

TEST(MaWordMemo, EmptiesWhenFullOrWhenTheDictionariesChange) {
    WordMemo words(2, 1 << 20);
    EXPECT_EQ(words.Add("a", "1"), "1");
    words.Add("b", "2");
    words.Add("c", "3");  // the third word starts afresh
    EXPECT_EQ(Found(words, "a"), "<none>");
    EXPECT_EQ(Found(words, "c"), "3");

    WordMemo bytes(100, 40);  // entries take 6 bytes besides key and value
    bytes.Add("k1", std::string(20, 'x'));
    EXPECT_EQ(Found(bytes, "k1"), std::string(20, 'x'));
    bytes.Add("k2", std::string(20, 'y'));
    EXPECT_EQ(Found(bytes, "k1"), "<none>");
    EXPECT_EQ(Found(bytes, "k2"), std::string(20, 'y'));
    EXPECT_EQ(bytes.Add("big", std::string(50, 'z')), std::string(50, 'z'));  // handed back, not kept
    EXPECT_EQ(Found(bytes, "big"), "<none>");
    EXPECT_EQ(Found(bytes, "k2"), std::string(20, 'y'));

    DicChanged();
    EXPECT_EQ(Found(words, "c"), "<none>");
    EXPECT_EQ(Found(bytes, "k2"), "<none>");
    words.Release();
    EXPECT_EQ(Found(words, "c"), "<none>");
    words.Add("d", "4");
    EXPECT_EQ(Found(words, "d"), "4");
}

}  // namespace
