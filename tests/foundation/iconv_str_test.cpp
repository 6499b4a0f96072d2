#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "share/iconv_str.h"

namespace {
const std::string kHangulEuc = "\xC7\xD1\xB1\xDB";  // 한글 in EUC-KR
const std::string kHangulUtf8 = "한글";
}  // namespace

TEST(Iconv, EucKrUtf8RoundTrip) {
    std::string out, back;
    EXPECT_EQ(EUCKR_TO_UTF8("abc " + kHangulEuc, out), 0);
    EXPECT_EQ(out, "abc " + kHangulUtf8);
    EXPECT_EQ(UTF8_TO_EUCKR(out, back), 0);
    EXPECT_EQ(back, "abc " + kHangulEuc);
    EXPECT_EQ(EUCONVCODE(kHangulEuc), kHangulUtf8);
    EXPECT_EQ(UECONVCODE(kHangulUtf8), kHangulEuc);

    std::string empty = "untouched";
    EXPECT_EQ(IconvString("EUC-KR", "UTF-8", "", empty), 0);
    EXPECT_EQ(empty, "");
}

TEST(Iconv, UndecodableBytesBecomeQuestionMarks) {
    std::string out;
    // 0xFF is no EUC-KR byte; conversion goes on after it.
    EUCKR_TO_UTF8(
        "\xC7\xD1"
        "\xFF"
        "\xB1\xDB",
        out);
    EXPECT_EQ(out, "한?글");
    // A lone lead byte at the end.
    EUCKR_TO_UTF8("ab\xC7", out);
    EXPECT_EQ(out, "ab?");
    // A truncated UTF-8 sequence: one '?' per remaining byte.
    UTF8_TO_EUCKR("a\xED\x95", out);
    EXPECT_EQ(out, "a??");
}

// UTF-8 to UTF-8 gives sound text back unchanged and marks the bytes the
// converter refuses (it lets code points above U+10FFFF through).
TEST(Iconv, Utf8ToUtf8KeepsSoundTextAndMarksTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80", "\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80"},
        {"a\xC0\xAFz", "a??z"},          // overlong '/'
        {"a\xED\xA0\x80z", "a???z"},     // surrogate
        {"a\xF4\x90\x80\x80z", "a\xF4\x90\x80\x80z"},  // above U+10FFFF
        {"a\xE2\x82", "a??"},             // cut short
        {"\xFFx", "?x"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(IconvString("UTF-8", "utf8", c.in, out), 0) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

namespace {

// Well-formedness worked out from the code point: each character decoded by
// its lead byte, then refused when its form is longer than the shortest,
// when it is a surrogate or above U+10FFFF, or when it is cut short.
bool wellFormedByCodePoint(std::string_view s) {
    static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = cp << 6 | (t & 0x3Fu);
        }
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

}  // namespace

// Whether `seq` is judged as its code points judge it alone, and so at the
// end of a block of sixteen bytes, across the border of two blocks and at
// the start of a block (short texts and blocks are read apart).
::testing::AssertionResult judgedAsItsCodePoints(std::string_view seq) {
    const bool want = wellFormedByCodePoint(seq);
    std::string end16(16 - seq.size(), 'a'), across(14, 'b'), start(seq);
    end16.append(seq);
    across.append(seq).append("yz");
    start.append(20, 'c');
    for (const std::string_view text : {seq, std::string_view(end16), std::string_view(across), std::string_view(start)})
        if (IsWellFormedUtf8(text) != want) {
            std::string hex;
            for (unsigned char c : seq) hex += " " + std::to_string(c);
            return ::testing::AssertionFailure() << "bytes" << hex << " in a text of " << text.size();
        }
    return ::testing::AssertionSuccess();
}

// Every sequence of one to three bytes, and four-byte sequences over every
// lead and second byte, are judged as their code points judge them.
TEST(Utf8Check, EverySequenceOfOneToFourBytesAsItsCodePointSays) {
    std::string b(3, '\0');
    long accepted = 0;
    for (unsigned x = 0; x < 0x1000000; ++x) {
        b[0] = char(x >> 16), b[1] = char(x >> 8), b[2] = char(x);
        for (std::size_t len : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
            if (len < 3 && (x & ((1u << (8 * (3 - len))) - 1)) != 0) continue;
            const std::string_view v(b.data(), len);
            ASSERT_TRUE(judgedAsItsCodePoints(v));
            accepted += IsWellFormedUtf8(v);
        }
    }
    // ASCII runs, the 1,920 characters of two bytes after or before ASCII,
    // the 61,440 of three bytes.
    EXPECT_EQ(accepted, 128 + (128 * 128 + 1920) + (128L * 128 * 128 + 2 * 1920L * 128 + 61440));
    const unsigned char tails[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    std::string q(4, '\0');
    for (unsigned lead = 0xC0; lead <= 0xFF; ++lead)
        for (unsigned second = 0; second < 256; ++second)
            for (unsigned char third : tails)
                for (unsigned char fourth : tails) {
                    q[0] = char(lead), q[1] = char(second), q[2] = char(third), q[3] = char(fourth);
                    ASSERT_TRUE(judgedAsItsCodePoints(q));
                }
}

// The edge forms of each length, at every place of blocks of 16 and 32
// bytes of ASCII or of Hangul, and cut short at the very end.
TEST(Utf8Check, EdgeFormsAtEveryPlaceOfABlock) {
    struct Case {
        const char* bytes;
        bool sound;
    };
    const Case cases[] = {
        {"\x7F", true},                  // last of one byte
        {"\xC2\x80", true},             // first of two bytes
        {"\xDF\xBF", true},             // last of two bytes
        {"\xE0\xA0\x80", true},        // first of three bytes
        {"\xED\x9F\xBF", true},        // U+D7FF, below the surrogates
        {"\xEE\x80\x80", true},        // U+E000, above them
        {"\xEF\xBF\xBF", true},        // U+FFFF
        {"\xF0\x90\x80\x80", true},   // U+10000
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\x80", false},            // overlong NUL
        {"\xC1\xBF", false},            // overlong of two bytes
        {"\xE0\x9F\xBF", false},       // overlong of three bytes
        {"\xF0\x8F\xBF\xBF", false},  // overlong of four bytes
        {"\xED\xA0\x80", false},       // U+D800
        {"\xED\xBF\xBF", false},       // U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF5\x80\x80\x80", false},  // lead beyond F4
        {"\xFF", false},
        {"\x80", false},                 // continuation alone
        {"\xE4\xB8", false},            // three bytes cut after two
        {"\xF0\x9F\x98", false},       // four bytes cut after three
        {"\xC3", false},                 // lead alone
        {"\xE4\xB8\x41", false},       // ASCII where a continuation belongs
    };
    for (const std::string& filler : {std::string("a"), std::string("\xED\x95\x9C")}) {
        for (std::size_t block : {std::size_t(16), std::size_t(32)}) {
            for (const Case& c : cases) {
                const std::string seq = c.bytes;
                for (std::size_t at = 0; at + seq.size() <= block + 2; ++at) {
                    // The sequence at byte `at` among fillers; a filler that
                    // would not fit whole before it is made of ASCII.
                    std::string text;
                    while (text.size() + filler.size() <= at) text += filler;
                    text.append(at - text.size(), 'b');
                    text += seq;
                    std::string tail = text;
                    while (text.size() + filler.size() <= block) text += filler;
                    text.append(block > text.size() ? block - text.size() : 0, 'c');
                    ASSERT_EQ(IsWellFormedUtf8(text), c.sound) << "at " << at << " of " << block;
                    ASSERT_EQ(IsWellFormedUtf8(tail), c.sound) << "at the end, " << at;
                    // Cut inside the sequence at the end: never sound.
                    for (std::size_t cut = 1; cut < seq.size(); ++cut)
                        ASSERT_FALSE(IsWellFormedUtf8(std::string_view(tail).substr(0, tail.size() - cut)))
                            << "cut " << cut << " at " << at;
                }
            }
        }
    }
    EXPECT_TRUE(IsWellFormedUtf8(""));
}

namespace {

// iconv's own answer through `cd`, one '?' for each byte where it stops.
std::string euckr_by_iconv(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buf(in.size() * 4 + 16);
    char* ip = const_cast<char*>(in.data());
    std::size_t inleft = in.size(), used = 0;
    while (inleft > 0) {
        char* op = buf.data() + used;
        std::size_t opleft = buf.size() - used;
        const std::size_t rc = iconv(cd, &ip, &inleft, &op, &opleft);
        used = buf.size() - opleft;
        if (rc != (std::size_t)-1) break;
        buf[used++] = '?';
        ++ip;
        --inleft;
    }
    return std::string(buf.data(), used);
}

std::string utf8_of(unsigned cp) {
    std::string b;
    if (cp < 0x80) {
        b += char(cp);
    } else if (cp < 0x800) {
        b += char(0xC0 | (cp >> 6));
        b += char(0x80 | (cp & 0x3F));
    } else {
        b += char(0xE0 | (cp >> 12));
        b += char(0x80 | ((cp >> 6) & 0x3F));
        b += char(0x80 | (cp & 0x3F));
    }
    return b;
}

}  // namespace

// The table-driven UTF-8 to EUC-KR conversion gives iconv's bytes: every
// code point of the basic plane, and the byte sequences iconv stops at.
TEST(Iconv, Utf8ToEucKrGivesIconvsBytes) {
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    ASSERT_NE(cd, (iconv_t)-1);
    std::string out;
    int differ = 0;
    for (unsigned cp = 0; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string in = "a" + utf8_of(cp) + "b";
        ASSERT_EQ(UTF8_TO_EUCKR(in, out), 0);
        if (out != euckr_by_iconv(cd, in) && ++differ <= 5) ADD_FAILURE() << "U+" << std::hex << cp;
    }
    EXPECT_EQ(differ, 0);

    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xED\x95\x9C\xEA\xB8\x80", kHangulEuc},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xC2\x85", "\x85"},                                // C1 controls are single bytes
        {"\xC2\xA0", "??"},                                  // no-break space: lacking
        {"\xE2\x82\xA9", "\xA3\xDC"},                          // won sign
        {"a\xC0\xAFz", "a??z"},                              // overlong '/'
        {"a\xED\xA0\x80z", "a???z"},                         // surrogate
        {"a\xF4\x90\x80\x80z", "a????z"},                    // above U+10FFFF
        {"\xF0\x9F\x98\x80 \xED\x95\x9C", "???? \xC7\xD1"},  // beyond the basic plane
        {"a\xE2\x82", "a??"},                                // cut short at the end
        {"\xE3\x81" "A", "??A"},                             // cut short before a character
        {"\xFF\x80x", "??x"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(UTF8_TO_EUCKR(c.in, out), 0) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(out, euckr_by_iconv(cd, c.in)) << c.in;
    }
    iconv_close(cd);
}

TEST(Iconv, Utf8ToEucKrHandsLackingCharactersOver) {
    auto reference = [](unsigned cp, std::string& out) { out += "&#" + std::to_string(cp) + ";"; };
    std::string out = "kept ";
    EXPECT_EQ(AppendUtf8AsEucKr("a\xF0\x9F\x98\x80\xC2\xA0\xED\x95\x9C\xFF" "b", out, reference), 0);
    EXPECT_EQ(out, "kept a&#128512;&#160;\xC7\xD1?b");  // bytes that are no UTF-8 stay '?'
    out.clear();
    EXPECT_EQ(AppendUtf8AsEucKr("\xED\x95\x9C\xEA\xB8\x80 ok", out, reference), 1);
    EXPECT_EQ(out, kHangulEuc + " ok");

    // The same character beyond the basic plane again and again (an emoji
    // on every page), with others between: each time handed over, or a
    // '?' for each of its bytes.
    const std::string search = "\xF0\x9F\x94\x8E", grin = "\xF0\x9F\x98\x80";
    const std::string text = search + "a" + search + grin + search + "\xED\x95\x9C" + search;
    out.clear();
    EXPECT_EQ(AppendUtf8AsEucKr(text, out, reference), 0);
    EXPECT_EQ(out, "&#128270;a&#128270;&#128512;&#128270;\xC7\xD1&#128270;");
    for (int round = 0; round < 2; ++round) {
        out.clear();
        EXPECT_EQ(AppendUtf8AsEucKr(text, out), 0);
        EXPECT_EQ(out, "????a????????????\xC7\xD1????");
    }
}

namespace {

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string utf8_wide(unsigned cp) {
    if (cp < 0x10000) return utf8_of(cp);
    std::string b;
    b += char(0xF0 | (cp >> 18));
    b += char(0x80 | ((cp >> 12) & 0x3F));
    b += char(0x80 | ((cp >> 6) & 0x3F));
    b += char(0x80 | (cp & 0x3F));
    return b;
}

// Long texts that mix every kind of input: each character of the basic
// plane (Hangul syllables and jamo, Hanja, symbols, characters EUC-KR
// lacks) behind an ASCII run of 0 to 36 bytes, so runs start and end at
// every offset; then characters beyond the basic plane, and byte
// sequences that are no UTF-8, whole and cut short, between runs.
std::vector<std::string> mixed_texts() {
    static const char kRun[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> texts;
    std::string t;
    for (unsigned cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        t.append(kRun, cp % 37);
        t += utf8_of(cp);
        if ((cp & 0xFFF) == 0xFFF) texts.push_back(std::move(t)), t.clear();
    }
    texts.push_back(std::move(t)), t.clear();
    for (unsigned cp = 0x10000; cp <= 0x10FFFF; cp += 0x1F3)
        t.append(kRun, cp % 23), t += utf8_wide(cp);
    texts.push_back(std::move(t)), t.clear();
    const char* const kBad[] = {"\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xC2", "\xE0\x80\x80", "\xE0\xA0",
                                "\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBF", "\xF0\x80\x80\x80", "\xF0\x9F\x98",
                                "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFE", "\xFF", "\xEA\xB0\x41",
                                "\xC2\xC2\xA0", "\xED\x95\x9C\x9C"};
    for (int round = 0; round < 40; ++round)
        for (const char* b : kBad) t.append(kRun, (round * 7 + std::strlen(b)) % 33), t += b;
    texts.push_back(t + "\xE2\x82");  // ends cut short
    return texts;
}

}  // namespace

// The conversion's bytes over the mixed texts, recorded from the
// character-at-a-time writer: any change in how a byte sequence is
// written changes a sum. Without a `lacking` each lacking character is a
// '?' for each byte; with one, its replacement stands in its place.
TEST(Iconv, Utf8ToEucKrKeepsItsRecordedBytes) {
    auto reference = [](unsigned cp, std::string& out) { out += "&#" + std::to_string(cp) + ";"; };
    struct Sum {
        int rc;
        std::size_t size;
        std::uint64_t hash;
    };
    const Sum kRecorded[][2] = {
        {{0, 83668u, 0xeaa4c239c270a3caull}, {0, 99706u, 0x9a20ae5a5a514130ull}},
        {{0, 85998u, 0x6ce3eecb8e7e091bull}, {0, 102378u, 0xedc20b9a0d453221ull}},
        {{0, 85819u, 0x5e02b50e2a611afdull}, {0, 103287u, 0x6a642f17a02f08ddull}},
        {{0, 85562u, 0x0eef9aba1bc277b6ull}, {0, 103943u, 0x5dd435a99c93aa95ull}},
        {{0, 85786u, 0xc83e48c381fe8e35ull}, {0, 105422u, 0x6d3809e038b87916ull}},
        {{0, 85067u, 0xd789879dc75db155ull}, {0, 100503u, 0x70525b71d13648afull}},
        {{0, 84992u, 0x0b856b1ef92bf09dull}, {0, 100003u, 0x1c52a00783d575b6ull}},
        {{0, 84989u, 0x8acd433346b4e276ull}, {0, 100860u, 0x5cf979e55bd051b5ull}},
        {{0, 85208u, 0x25b430066eea08cbull}, {0, 101569u, 0xb4f24c7dab5a13bcull}},
        {{0, 85545u, 0xbc45eddd227e5d25ull}, {0, 102986u, 0xb8608be710ba0da0ull}},
        {{0, 85641u, 0x745ba1197bd2c484ull}, {0, 104807u, 0x94dd08f23a3f01a3ull}},
        {{0, 85160u, 0x19d77bc9ffe521aeull}, {0, 101501u, 0x26e4950422e7ff7bull}},
        {{0, 85232u, 0x0458dc4a72944a4full}, {0, 101328u, 0x6c4dc3d478dd930aull}},
        {{0, 128475u, 0x6f012827eb96c3a3ull}, {0, 157266u, 0x5b2a4ed114d178c0ull}},
        {{0, 85696u, 0xe935eb75ac45fcc9ull}, {0, 104332u, 0x9b4e7d300c1e1212ull}},
        {{1, 4u, 0x583876d75cd7d1d9ull}, {1, 0u, 0xcbf29ce484222325ull}},
        {{0, 31540u, 0x0a0ac9ae5500dcfdull}, {0, 42205u, 0x4edb59a8c7de4db1ull}},
        {{0, 13746u, 0x3fac8d28a496fb53ull}, {0, 13902u, 0xd0e8040fcf114f15ull}},
    };
    const std::vector<std::string> texts = mixed_texts();
    ASSERT_EQ(texts.size(), std::size(kRecorded));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string out = "kept";
        EXPECT_EQ(AppendUtf8AsEucKr(texts[i], out), kRecorded[i][0].rc) << "text " << i;
        EXPECT_EQ(out.compare(0, 4, "kept"), 0) << "text " << i;
        EXPECT_EQ(out.size(), kRecorded[i][0].size) << "text " << i;
        EXPECT_EQ(fnv1a(out), kRecorded[i][0].hash) << "text " << i;
        out.clear();
        EXPECT_EQ(AppendUtf8AsEucKr(texts[i], out, reference), kRecorded[i][1].rc) << "text " << i;
        EXPECT_EQ(out.size(), kRecorded[i][1].size) << "text " << i;
        EXPECT_EQ(fnv1a(out), kRecorded[i][1].hash) << "text " << i;
    }
}

TEST(Iconv, Ucs2IsBigEndianTwoBytesPerCharacter) {
    std::string out;
    UTF8_TO_UCS2("한", out);
    EXPECT_EQ(out, std::string("\xD5\x5C", 2));
    UTF8_TO_UCS2("A", out);
    EXPECT_EQ(out, std::string("\0A", 2));
    UTF8_TO_UCS2(kHangulUtf8, out);
    EXPECT_EQ(out.size(), 4u);
    std::string back;
    UCS2_TO_UTF8(std::string("\0A\xD5\x5C\xAE\x00", 6), back);
    EXPECT_EQ(back, "A한글");
}

TEST(Iconv, UnknownEncodingLeavesOutputAndReports) {
    std::string out = "keep";
    testing::internal::CaptureStderr();
    EXPECT_EQ(IconvString("NO-SUCH-CODE", "UTF-8", "abc", out), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "iconv_open error..!! NO-SUCH-CODE to UTF-8\n");
    EXPECT_EQ(out, "keep");

    testing::internal::CaptureStderr();
    EXPECT_EQ(IconvString2("abc", "NO-SUCH-CODE", out, "UTF-8"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("iconv_string"), std::string::npos);
    EXPECT_EQ(out, "keep");
}

TEST(Iconv, IconvStringTwoPassesExactLength) {
    const std::string in = kHangulEuc + "xy";
    char* result = nullptr;
    size_t len = 0;
    ASSERT_EQ(iconv_string("UTF-8", "EUC-KR", in.data(), in.data() + in.size(), &result, &len), 0);
    EXPECT_EQ(std::string(result, len), kHangulUtf8 + "xy");
    free(result);

    // Length only.
    len = 0;
    ASSERT_EQ(iconv_string("UTF-8", "EUC-KR", in.data(), in.data() + in.size(), nullptr, &len), 0);
    EXPECT_EQ(len, kHangulUtf8.size() + 2);

    // An invalid sequence fails with EILSEQ (unlike IconvString).
    const std::string bad =
        "a\xFF"
        "zz";
    result = nullptr;
    EXPECT_EQ(iconv_string("UTF-8", "EUC-KR", bad.data(), bad.data() + bad.size(), &result, &len), -1);
    EXPECT_EQ(errno, EILSEQ);
    free(result);

    // Unknown names: EINVAL.
    EXPECT_EQ(iconv_string("UTF-8", "NO-SUCH", bad.data(), bad.data() + 1, &result, &len), -1);
    EXPECT_EQ(errno, EINVAL);

    // A text larger than the 4096-byte scratch buffer.
    std::string big;
    for (int i = 0; i < 3000; ++i) big += kHangulEuc;
    std::string out;
    ASSERT_EQ(IconvString2(big, "EUC-KR", out, "UTF-8"), 0);
    EXPECT_EQ(out.size(), 3000 * kHangulUtf8.size());
}

TEST(Iconv, AutodetectFallsBackThroughRealEncodings) {
    std::string out;
    ASSERT_EQ(IconvString2("plain ascii", "autodetect_kr", out, "UTF-8"), 0);
    EXPECT_EQ(out, "plain ascii");
    // ISO-2022-KR refuses bytes of 0x80 or more; EUC-KR takes them.
    ASSERT_EQ(IconvString2(kHangulEuc, "autodetect_kr", out, "UTF-8"), 0);
    EXPECT_EQ(out, kHangulUtf8);
    // UTF-8 first, then ISO-8859-1 for what is not UTF-8.
    ASSERT_EQ(IconvString2("caf\xE9 x", "autodetect_utf8", out, "UTF-8"), 0);
    EXPECT_EQ(out, "café x");
    // An incomplete sequence at the very end only ends the conversion.
    ASSERT_EQ(IconvString2("caf\xC3", "autodetect_utf8", out, "UTF-8"), 0);
    EXPECT_EQ(out, "caf");
    ASSERT_EQ(IconvString2("café", "autodetect_utf8", out, "UTF-8"), 0);
    EXPECT_EQ(out, "café");
}

TEST(Iconv, EucKrDeclarationRewrite) {
    const std::string body = "<a>" + kHangulEuc + "</a>";
    std::string src = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n" + body;
    std::string dst;
    EXPECT_EQ(convert_code_euckr2utf8(src, dst), 0);
    EXPECT_EQ(src, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    EXPECT_EQ(dst, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>" + kHangulUtf8 + "</a>");

    // Named only on the second line: copied unchanged, not converted.
    src = "<?xml version=\"1.0\"?>\n<!-- EUC-KR -->" + body;
    const std::string original = src;
    convert_code_euckr2utf8(src, dst);
    EXPECT_EQ(src, original);
    EXPECT_EQ(dst, original);

    // No line break: the whole text is the first line.
    src = "EUCKR " + kHangulEuc;
    convert_code_euckr2utf8(src, dst);
    EXPECT_EQ(dst, "utf-8 " + kHangulUtf8);

    // Names are tried in a fixed order: "EUC-KR" before "euckr".
    src = "euckr EUC-KR\nx";
    convert_code_euckr2utf8(src, dst);
    EXPECT_EQ(src, "euckr utf-8\nx");
}
