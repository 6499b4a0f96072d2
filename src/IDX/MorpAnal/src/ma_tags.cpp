// Tag strings of the analysis results and the topic analysis of the rest
// of a word after a known prefix.
#include <cstring>

#include "ma_noun_suffix.h"
#include "ma_result.h"

// Writes at most 8 bytes with the NUL, the length of "unknown", which a code without a case gets.
// CopyMorpResultToMAResult relies on this for its 8-byte buffer.
void Convert_NumInfo(uint16_t info, char* out) {
    const char* t = "unknown";
    switch (info) {
        case 1:
        case 5: t = "mag"; break;
        case 2: t = "mad"; break;
        case 3:
        case 4: t = "maj"; break;
        case 10: t = "ii"; break;
        case 20:
        case 22: t = "mma"; break;
        case 21: t = "mmd"; break;
        case 30: t = "nbn"; break;
        case 31: t = "nbu"; break;
        case 32:
        case 35: t = "ncn"; break;
        case 33: t = "ncpa"; break;
        case 34: t = "ncps"; break;
        case 36: t = "nn"; break;
        case 37: t = "npd"; break;
        case 38: t = "npp"; break;
        case 39: t = "nq"; break;
        case 40: t = "pn"; break;
        case 41: t = "pnf"; break;
        case 50:
        case 54:
        case 57:
        case 58:
        case 60:
        case 61:
        case 63:
        case 66:
        case 68:
        case 69:
        case 74:
        case 76: t = "paa"; break;
        case 51:
        case 59:
        case 71: t = "pad"; break;
        case 52:
        case 53:
        case 55:
        case 56:
        case 62:
        case 64:
        case 65:
        case 67:
        case 70:
        case 72:
        case 73:
        case 75: t = "pvg"; break;
        case 90: t = "90"; break;
        case 91: t = "91"; break;
        case 92: t = "92"; break;
        case 93: t = "93"; break;
        case 94: t = "94"; break;
    }
    strcpy(out, t);
}

namespace {
// Appends `s` to out (32 bytes with the NUL); a longer tag string is cut.
void Append(char* out, const char* s) {
    // out must already hold a terminated string. With 28 characters in it, "jcs " is cut to 3 so
    // that the total stays at 31.
    size_t n = strlen(out), m = strlen(s);
    if (n + m > 31) m = 31 - n;
    memcpy(out + n, s, m);
    out[n + m] = 0;
}
// Each appended piece ends in a blank. After a cut the last character may be part of a tag, so it
// is tested before it is removed.
void DropLastBlank(char* out) {
    size_t n = strlen(out);
    if (n && out[n - 1] == ' ') out[n - 1] = 0;
}
}  // namespace

// Tries whole names first, then tags that are already in output form, then the composed "J..." and
// "E..." strings. The order matters: "JUBMISA" starts with J, and the particle branch would read
// its letters as unknown categories.
void Convert_StrInfo(const char* info, char* out) {
    out[0] = 0;
    struct Row {
        const char* text;
        const char* tag;
    };
    static const Row kRows[] = {{"UNIT", "nbu"},      {"PRE_UNIT", "xsn"},   {"SUSA", "nn"},
                                {"BOJOSA", "jx"},     {"JUBMISA", "xsn"},    {"MJUNSUNG", "xsn"},
                                {"BOJOEOMI", "ecx"},  {"BOJOYONG", "px"},    {"PRE_EOMI", "ep"},
                                {"ISSDA", "xsm"},     {"EUBSDA", "xsm"},     {"DABDA", "xsm"},
                                {"GATDA", "xsm"},     {"SRUBDA", "xsm"},     {"ROBDA", "xsm"},
                                {"HADA", "xsm xsv"},  {"SIKIDA", "xsm xsv"}, {"DANGHADA", "xsm xsv"},
                                {"DOIDA", "xsm xsv"}, {"IDA", "jp"},         {"JUBMISA JOSA", "j jx"}};
    for (const Row& r : kRows)
        if (strcmp(info, r.text) == 0) {
            strcpy(out, r.tag);
            return;
        }
    static const char* const kSame[] = {"nuk", "jp",  "jca", "jcs", "jcm", "jxc", "jcv", "jco", "jcj", "jct", "jcc",
                                        "ecs", "ecc", "ef",  "etm", "ecx", "ep",  "pvg", "paa", "xsn", "xsm", "xsv"};
    // The readings of unknown words take their tags from the tail dictionary texts and "nuk";
    // names in this list pass through unchanged.
    for (const char* s : kSame)
        if (strcmp(info, s) == 0) {
            strcpy(out, s);
            return;
        }
    if (info[0] == 'J') {
        const char* p = info;
        // "JUBMISA JN" gives "xsn " here and "jn " in the next step, then ends as "xsn jn". A
        // plain "J16" skips both steps and gives "jcs jxc".
        if (const char* j = strstr(p, "JUBMISA ")) {
            Append(out, "xsn ");
            p = j + 8;
        }
        if (const char* j = strstr(p, "JN")) {
            Append(out, "jn ");
            p = j + 2;
            if (*p == ' ') ++p;
        }
        if (*p == 'J') ++p;
        for (; *p; ++p) {
            switch (*p) {
                case '1': Append(out, "jcs "); break;
                case '2': Append(out, "jca "); break;
                case '3': Append(out, "jcm "); break;
                case '4': Append(out, "jcv "); break;
                case '5': Append(out, "jcj jct "); break;
                case '6': Append(out, "jxc "); break;
                case '7': Append(out, "jco "); break;
                case '8': Append(out, "jcc "); break;
                default: Append(out, "unknown "); break;
            }
        }
        DropLastBlank(out);
        return;
    }
    if (info[0] == 'E') {
        // One tag per digit, without merging equal ones: "E13" gives "ecs ef", and "E14" gives
        // "ecs" twice.
        for (const char* p = info + 1; *p; ++p) {
            switch (*p) {
                case '1':
                case '4': Append(out, "ecs "); break;
                case '2': Append(out, "ecc "); break;
                case '3': Append(out, "ef "); break;
                case '5': Append(out, "etm "); break;
                case '6': Append(out, "xsn "); break;
                default: Append(out, "unknown "); break;
            }
        }
        DropLastBlank(out);
        return;
    }
    strcpy(out, "unknown");
}

// The result depends on the mode: kLongestMatch returns a length, kNounsOnly 0 or 1, and the two
// modes with a pseudo stem return what KAnalysisWord answers. jong is used by those two alone;
// other callers pass 1 as a filler.
int TopicMorpAnal(HANGUL* hword, uint16_t hword_len, int mode, int jong) {
    if (hword_len == 0) return mode == kNounsOnly ? 1 : 0;
    // Must come before the cast to an unsigned slot below, where a negative index would turn into
    // a large one.
    if (GetJosaHeaderIndex(hword[0].j_code) < 0) return 0;
    if (mode == kNounsOnly && hword_len == 1) return 0;
    // The pseudo stem takes two more entries, so the longest accepted rest of 124 syllables fills
    // 126 of the 128 and leaves zeroed entries behind it.
    if (hword_len + 3 >= kScratch) return 0;
    HANGUL w[kScratch];
    memset(w, 0, sizeof w);
    // Puts a made-up two-syllable noun in front, so that the normal word analysis can read the
    // rest as what follows a noun. Its last syllable carries the given final consonant: after 명 it
    // is 0x8877, and with jong 1, no final consonant, it stays 0x8861.
    if (mode == kAfterNumeral || mode == kRestOfCompound) {
        w[0].j_code = 0x8861;
        w[1].j_code = WithJong(0x8861, jong);
        for (int i = 0; i < hword_len; ++i) w[i + 2] = hword[i];
        DIC_RESULT pseudo{};
        pseudo.len = 2;
        pseudo.jong = 0;
        // Class 32 lies in the noun range of IsNoun, so the stem counts as a noun.
        pseudo.info[0] = 32;
        int r = KAnalysisWord(w, uint16_t(hword_len + 2), &pseudo, 1, mode);
        if (r) {
            for (uint16_t a = 0; a < MorpResult_Index; ++a) {
                tMORP_RESULT& res = MorpResult[a];
                // Removes the pseudo stem by moving the later morphemes down one place: three
                // morphemes become two. The loop starts at slot 0 and does not tell analyses of
                // this call from earlier ones.
                for (uint16_t k = 1; k < res.nMorp && k <= kMaxMorphemes; ++k) res.MI[k - 1] = res.MI[k];
                if (res.nMorp) --res.nMorp;
            }
        }
        return r;
    }
    for (int i = 0; i < hword_len; ++i) w[i] = hword[i];
    uint16_t slot = uint16_t(GetJosaHeaderIndex(w[0].j_code));
    DIC_RESULT res[kMaxDicResults];
    uint16_t n = 0;
    SearchDic(w, hword_len, slot, res, &n);
    if (n == 0) return 0;
    if (mode == kLongestMatch) {
        // The last result is taken as the longest match, so this depends on the order in which
        // SearchDic fills res.
        const DIC_RESULT& last = res[n - 1];
        // A result of length 2 with jong set counts as 1, which CheckSusa does not treat as a
        // longer dictionary word.
        return last.jong ? last.len - 1 : last.len;
    }
    if (mode == kNounsOnly) {
        uint16_t kept = 0;
        while (kept < n) {
            unsigned c = static_cast<unsigned char>(res[kept].info[0]);
            if (res[kept].len == 1 && IsNoun(c)) break;
            ++kept;
        }
        if (kept == 0) return 0;
        return KAnalysisWord(w, hword_len, res, kept, kNounsOnly) ? 1 : 0;
    }
    return 0;
}
