// English suffix stemmer (see idx_stem.h).
#include "idx_stem.h"

#include <cstring>
#include <string>

namespace {

bool isVowelAt(const std::string& w, size_t i) {
    char c = w[i];
    if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u') return true;
    if (c == 'y') {
        if (i == 0) return true;  // judged as if an 'a' stood before it
        char p = w[i - 1];
        return p == 'a' || p == 'e' || p == 'i' || p == 'o' || p == 'u';
    }
    return false;
}

// Measure of w[0, n): vowel runs followed by a consonant.
int measure(const std::string& w, size_t n) {
    int m = 0;
    bool prevVowel = false;
    for (size_t i = 0; i < n; ++i) {
        bool v = isVowelAt(w, i);
        // A run counts only when a consonant follows it, so vowels at the end add nothing: "tree"
        // gives 0, "relate" 2.
        if (!v && prevVowel) ++m;
        prevVowel = v;
    }
    return m;
}

bool hasVowel(const std::string& w, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (isVowelAt(w, i)) return true;
    return false;
}

// Tests for a consonant-vowel-consonant end whose last letter is not w, x or y: "hop" passes,
// "snow" and "fall" fail. Steps 1 and 5 use it to decide about a final e.
bool cvc(const std::string& w, size_t n) {
    if (n < 3) return false;
    char last = w[n - 1];
    if (isVowelAt(w, n - 1) || last == 'w' || last == 'x' || last == 'y') return false;
    return isVowelAt(w, n - 2) && !isVowelAt(w, n - 3);
}

// At least one byte must precede the suffix, so callers can subtract its length without wrapping:
// "ing" alone does not match.
bool ends(const std::string& w, const char* suf) {
    size_t n = std::strlen(suf);
    return w.size() > n && w.compare(w.size() - n, n, suf) == 0;
}

struct Pair {
    const char* suffix;
    const char* ending;
};

// First pair in table order whose suffix matches and whose stem has m > min.
void replaceFirst(std::string& w, const Pair* pairs, size_t n, int min) {
    for (size_t i = 0; i < n; ++i) {
        if (!ends(w, pairs[i].suffix)) continue;
        size_t stem = w.size() - std::strlen(pairs[i].suffix);
        // A stem that is too short does not end the search. In step 4 "element" fails "ement"
        // (stem "el", m 1) and "ment" ("ele", m 1), then "ent" leaves "elem" (m 2).
        if (measure(w, stem) > min) {
            w.resize(stem);
            w += pairs[i].ending;
            return;
        }
    }
}

void step_1(std::string& w) {
    // 1a
    if (!w.empty() && w.back() == 's') {
        // "caresses" becomes "caress" and "ponies" "poni"; another final "ss" stays. A lone "s"
        // becomes empty, and LatinWord then writes no term.
        if (ends(w, "sses") || ends(w, "ies"))
            w.resize(w.size() - 2);
        else if (w.size() >= 2 && w[w.size() - 2] != 's')
            w.pop_back();
        else if (w.size() == 1)
            w.pop_back();
    }
    // 1b
    if (ends(w, "eed")) {
        // "agreed" becomes "agree"; "feed" stays whole, as this branch keeps it from the "ed"
        // test.
        if (measure(w, w.size() - 3) > 0) w.pop_back();
    } else {
        size_t cut = 0;
        if (ends(w, "ed") && hasVowel(w, w.size() - 2))
            cut = 2;
        else if (ends(w, "ing") && hasVowel(w, w.size() - 3))
            cut = 3;
        if (cut) {
            w.resize(w.size() - cut);
            size_t n = w.size();
            if (ends(w, "at") || ends(w, "bl") || ends(w, "iz")) {
                w += 'e';
            } else if (n >= 2 && w[n - 1] == w[n - 2] && w[n - 1] != 'l' && w[n - 1] != 's' && w[n - 1] != 'z') {
                // "hopping" gives "hop". A double l is left to step 5, which also checks the
                // measure.
                w.pop_back();
            } else if (measure(w, n) == 1 && cvc(w, n)) {
                // "hoping" is cut to "hop" and gets its e back: "hope".
                w += 'e';
            }
        }
    }
    // 1c
    if (ends(w, "y") && hasVowel(w, w.size() - 1)) w.back() = 'i';
}

void step_2(std::string& w) {
    // Order matters: with "ation" ahead of "ization", "organization" would become "organizate",
    // not "organize". Endings such as "enci" match words whose final y step 1 made i.
    static const Pair p[] = {{"ational", "ate"}, {"tional", "tion"}, {"enci", "ence"},   {"anci", "ance"},
                             {"izer", "ize"},    {"iser", "ize"},    {"abli", "able"},   {"alli", "al"},
                             {"entli", "ent"},   {"eli", "e"},       {"ousli", "ous"},   {"ization", "ize"},
                             {"isation", "ize"}, {"ation", "ate"},   {"ator", "ate"},    {"alism", "al"},
                             {"iveness", "ive"}, {"fulness", "ful"}, {"ousness", "ous"}, {"aliti", "al"},
                             {"iviti", "ive"},   {"biliti", "ble"}};
    replaceFirst(w, p, sizeof p / sizeof p[0], 0);
}

void step_3(std::string& w) {
    static const Pair p[] = {{"icate", "ic"}, {"ative", ""},  {"alize", "al"}, {"alise", "al"},
                             {"iciti", "ic"}, {"ical", "ic"}, {"ful", ""},     {"ness", ""}};
    replaceFirst(w, p, sizeof p / sizeof p[0], 0);
}

// Here the stem needs a measure of at least 2, so "relate" keeps its "ate" ("rel" has 1).
void step_4(std::string& w) {
    static const Pair p[] = {{"al", ""},   {"ance", ""}, {"ence", ""},  {"er", ""},   {"ic", ""},  {"able", ""},
                             {"ible", ""}, {"ant", ""},  {"ement", ""}, {"ment", ""}, {"ent", ""}, {"sion", ""},
                             {"tion", ""}, {"ou", ""},   {"ism", ""},   {"ate", ""},  {"iti", ""}, {"ous", ""},
                             {"ive", ""},  {"ize", ""},  {"ise", ""}};
    replaceFirst(w, p, sizeof p / sizeof p[0], 1);
}

void step_5(std::string& w) {
    if (!w.empty() && w.back() == 'e') {
        size_t n = w.size() - 1;
        int m = measure(w, n);
        // "rate" keeps its e, "cease" loses it: both stems measure 1, but only "rat" passes cvc.
        if (m > 1 || (m == 1 && !cvc(w, n))) w.pop_back();
    }
    if (ends(w, "ll") && measure(w, w.size()) > 1) w.pop_back();
}

}  // namespace

void IDX_strip_affixes(char* word, int* length) {
    size_t n = *length > 0 ? static_cast<size_t>(*length) : 0;
    n = strnlen(word, n);
    std::string w(word, n);
    // Each step works on the previous result: "generalizations" goes through "generalization",
    // "generalize" and "general" to "gener".
    step_1(w);
    step_2(w);
    step_3(w);
    step_4(w);
    step_5(w);
    // The result is never longer than the input, so the buffer needs just one byte beyond it for
    // the NUL.
    std::memcpy(word, w.data(), w.size());
    word[w.size()] = '\0';
    *length = static_cast<int>(w.size());
}
