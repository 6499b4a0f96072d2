#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "share/base64.h"

namespace {

std::string enc(const std::string& in) {
    std::string out;
    ap_base64encode_string(out, in);
    return out;
}

std::string dec(const std::string& in) {
    std::string out;
    ap_base64decode_string(out, in);
    return out;
}

}  // namespace

TEST(Base64, EncodingGroupsAndPadding) {
    EXPECT_EQ(enc("Man"), "TWFu");
    EXPECT_EQ(enc("Ma"), "TWE=");
    EXPECT_EQ(enc("M"), "TQ==");
    EXPECT_EQ(enc("foobar"), "Zm9vYmFy");
    std::string out = "x";
    EXPECT_EQ(ap_base64encode_string(out, ""), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ap_base64encode_string(out, "Ma"), 5);

    // No line breaks at any length.
    EXPECT_EQ(enc(std::string(300, 'a')).find('\n'), std::string::npos);

    char buf[16];
    EXPECT_EQ(ap_base64encode(buf, "Ma", 2), 4);
    EXPECT_STREQ(buf, "TWE=");
    EXPECT_EQ(ap_base64encode_len(0), 1);
    EXPECT_EQ(ap_base64encode_len(4), 9);
}

TEST(Base64, LenientDecoding) {
    EXPECT_EQ(dec("TWE="), "Ma");
    EXPECT_EQ(dec("TWE"), "Ma");          // padding not required
    EXPECT_EQ(dec("Zm9vYm"), "foob");     // six characters, four bytes
    EXPECT_EQ(dec("TWFu\nTWFu"), "Man");  // a line break ends the text
    EXPECT_EQ(dec("TWFuT"), "Man");       // a lone last character adds nothing
    std::string out = "x";
    EXPECT_EQ(ap_base64decode_string(out, "=TWFu"), 0);
    EXPECT_EQ(out, "");

    EXPECT_EQ(ap_base64decode_len("TWFu"), 4);
    EXPECT_EQ(ap_base64decode_len("TWFuT"), 7);
    EXPECT_EQ(ap_base64decode_len(""), 1);
    char buf[16];
    EXPECT_EQ(ap_base64decode(buf, "TWE"), 2);
    EXPECT_STREQ(buf, "Ma");
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(dec(enc(all)), all);
    const std::string edges("\0\xFF\0", 3);
    EXPECT_EQ(enc(edges), "AP8A");
    EXPECT_EQ(dec("AP8A"), edges);
}

// The encoder takes several bytes per step: every length around its steps
// gives the characters of a bit-by-bit encoding, the NUL after them and the
// count, and writes nothing beyond.
TEST(Base64, EveryLengthAsTheBitsSay) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(3);
    for (int len = 0; len <= 200; ++len) {
        std::string in;
        for (int i = 0; i < len; ++i) in += static_cast<char>(rng() & 0xFF);
        std::string want;
        for (int bit = 0; bit < len * 8; bit += 6) {
            int v = 0;
            for (int b = bit; b < bit + 6; ++b) {
                const int byte = b / 8;
                v = v << 1 | (byte < len ? (static_cast<unsigned char>(in[byte]) >> (7 - b % 8)) & 1 : 0);
            }
            want += alphabet[v];
        }
        while (want.size() % 4 != 0) want += '=';
        std::vector<char> out(static_cast<size_t>(ap_base64encode_len(len)) + 8, '#');
        const int n = ap_base64encode(out.data(), in.data(), len);
        ASSERT_EQ(n, static_cast<int>(want.size())) << len;
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), want) << len;
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0') << len;
        for (size_t k = static_cast<size_t>(n) + 1; k < out.size(); ++k) EXPECT_EQ(out[k], '#') << len;
        EXPECT_EQ(dec(want), in) << len;
    }
}

// The decoder takes whole groups of four at a time: a byte outside the
// alphabet at any place of any group ends the text there, and what comes
// before it decodes as it would alone.
TEST(Base64, DecodingStopsAtTheFirstByteOutsideTheAlphabet) {
    std::mt19937 rng(5);
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += static_cast<char>(rng() & 0xFF);
    const std::string text = enc(bytes);  // forty characters, no padding
    ASSERT_EQ(text.size(), 40u);
    const std::string stops[] = {"=", "\n", std::string(1, '\0'), "\x80", "\xea", "-", "_", " ", "<"};
    for (const std::string& stop : stops) {
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(std::to_string(static_cast<unsigned char>(stop[0])) + " at " + std::to_string(cut));
            const std::string head = text.substr(0, cut);
            // Whole groups give three bytes each; a last group of two or
            // three characters one or two; a lone character none.
            const size_t want = cut / 4 * 3 + (cut % 4 == 0 ? 0 : cut % 4 - 1);
            std::string out = "x";
            const int n = ap_base64decode_string(out, head + stop + text.substr(cut));
            EXPECT_EQ(n, static_cast<int>(want));
            EXPECT_EQ(out, bytes.substr(0, want));
            EXPECT_EQ(out, dec(head));
        }
    }
}

// Every 6-bit value at every place of a wide step: the 48 bytes whose
// encoding is the alphabet itself, after 0 to 15 groups of other bytes.
TEST(Base64, EveryValueAtEveryPlaceOfAStep) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string bytes = dec(alphabet);
    ASSERT_EQ(bytes.size(), 48u);
    for (int groups = 0; groups < 16; ++groups) {
        const std::string prefix(static_cast<size_t>(groups) * 3, '\xA5');
        const std::string text = enc(prefix + bytes + prefix);
        const std::string pad = enc(prefix);
        EXPECT_EQ(text, pad + alphabet + pad) << groups;
    }
}

// Every byte value at every place of a long text: the decoding stops just
// there, and a byte of the alphabet decodes to its value.
TEST(Base64, EveryByteAtEveryPlaceOfALongText) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string text = alphabet + alphabet;  // the values 0..63 twice: 96 bytes
    for (int c = 0; c < 256; ++c) {
        const bool of_alphabet = alphabet.find(static_cast<char>(c)) != std::string::npos;
        for (size_t at = 0; at < 40; ++at) {
            std::string t = text;
            t[at] = static_cast<char>(c);
            const std::string got = dec(t);
            if (of_alphabet) {
                ASSERT_EQ(got.size(), 96u) << c << " at " << at;
                EXPECT_EQ(enc(got), t) << c << " at " << at;
            } else {
                const size_t want = at / 4 * 3 + (at % 4 == 0 ? 0 : at % 4 - 1);
                ASSERT_EQ(got, dec(text.substr(0, at))) << c << " at " << at;
                EXPECT_EQ(got.size(), want) << c << " at " << at;
            }
        }
    }
}

// A text handed over as a view ends where the view ends, though more
// characters of the alphabet follow it in memory, at every length across
// the wide steps; and a view of the output itself decodes as a copy would.
TEST(Base64, AViewEndsTheText) {
    std::mt19937 rng(9);
    std::string bytes;
    for (int i = 0; i < 90; ++i) bytes += static_cast<char>(rng() & 0xFF);
    const std::string text = enc(bytes);  // 120 characters, no padding
    for (size_t n = 0; n <= text.size(); ++n) {
        SCOPED_TRACE(n);
        std::string out = "x";
        const int got = ap_base64decode_string(out, std::string_view(text).substr(0, n));
        EXPECT_EQ(got, static_cast<int>(out.size()));
        EXPECT_EQ(out, dec(text.substr(0, n)));
        std::string self = "----" + text;
        ap_base64decode_string(self, std::string_view(self).substr(4, n));
        EXPECT_EQ(self, out);
    }
}

// The output holds exactly the decoded bytes, ended by its terminator,
// whatever it held before: empty, short, or longer than what is decoded
// (its room is reused, not refilled).
TEST(Base64, ADecodedTextReplacesWhatTheOutputHeld) {
    const std::string long_bytes(300, '\xA7');
    const std::string long_text = enc(long_bytes);
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"TWFu", "Man"},   {"TWE=", "Ma"}, {"TQ==", "M"}, {"TQ", "M"}, {"T", ""},
        {"", ""},          {"TWFu!TWFu", "Man"}, {long_text, long_bytes},
        {long_text.substr(0, 101), long_bytes.substr(0, 75)},
    };
    const std::string before[] = {"", "x", std::string(15, 'y'), std::string(500, 'z')};
    for (const auto& c : cases) {
        for (const std::string& held : before) {
            SCOPED_TRACE(c.input.substr(0, 12) + " into " + std::to_string(held.size()));
            std::string out = held;
            EXPECT_EQ(ap_base64decode_string(out, c.input), static_cast<int>(c.expected.size()));
            EXPECT_EQ(out, c.expected);
            EXPECT_EQ(out.c_str()[out.size()], '\0');
        }
    }
}

// A stop at every place of a text long enough for several pairs of the
// widest steps and the steps after them: what comes before it decodes as
// it would alone, and with padding after a whole text nothing changes.
TEST(Base64, AStopAtEveryPlaceOfTheWideSteps) {
    std::mt19937 rng(11);
    std::string bytes;
    for (int i = 0; i < 240; ++i) bytes += static_cast<char>(rng() & 0xFF);
    const std::string text = enc(bytes);  // 320 characters, no padding
    ASSERT_EQ(dec(text), bytes);
    for (const char stop : {'=', '\n', '<', '\x80'}) {
        for (size_t at = 0; at < text.size(); ++at) {
            std::string t = text;
            t[at] = stop;
            const size_t want = at / 4 * 3 + (at % 4 == 0 ? 0 : at % 4 - 1);
            ASSERT_EQ(dec(t), bytes.substr(0, want)) << static_cast<int>(stop) << " at " << at;
        }
    }
    EXPECT_EQ(dec(enc(bytes.substr(0, 239))), bytes.substr(0, 239));  // "=" after the last group
    EXPECT_EQ(dec(enc(bytes.substr(0, 238))), bytes.substr(0, 238));  // "=="
}
