// Compound nouns: finished decompositions from the compound-noun dictionary
// (CheckCompNounWord) and chains of dictionary nouns built for the rest of
// a word after a noun stem (CheckCompNoun).
#include <cstring>

#include "ma_limits.h"
#include "ma_noun_suffix.h"
#include "ma_result.h"

namespace {

constexpr int kMaxVertices = 100, kMaxSucc = 19, kMaxStack = 100, kStopAt = 50;

bool IsKept(unsigned c) { return (c >= 31 && c <= 35) || c == 39 || c == 40 || (c >= 90 && c <= 94); }

struct CDIC_RESULT {
    uint16_t len, jong;
    char info[50];
    uint16_t ninfo;
    uint16_t idx;
};
struct VERTEX {
    CDIC_RESULT r;
    uint16_t start_idx;
};
struct tSTACK {
    int node, level, add_level;
};

}  // namespace

int ConvertCNInfoToNewDicInfo(char c, char* out) {
    const char* t = nullptr;
    switch (c) {
        case '1':
        case '2': t = "mma"; break;
        case '3': t = "nq"; break;
        case '4': t = "nbu"; break;
        case '5': t = "nn"; break;
        case '6':
        case '8': t = "xsn"; break;
        case '7': t = "xp"; break;
        case '9': t = "jn"; break;
        case 'A': t = "90"; break;
        case 'B': t = "91"; break;
        case 'C': t = "92"; break;
        case 'D': t = "93"; break;
        case 'E': t = "94"; break;
        case 'N': t = "ncn"; break;
        default: return 0;
    }
    strcpy(out, t);
    return 1;
}

int CheckCompNounWord(HANGUL* hword, uint16_t hword_len, uint16_t h_idx, tCNMORP_RESULT* cn, uint16_t* cn_count) {
    *cn_count = 0;
    if (hword_len <= 3) return 0;
    CNDIC_RESULT res[kMaxTailResults];
    uint16_t nres = 0;
    SearchCNDic(hword, hword_len, h_idx, res, &nres);
    if (nres == 0) return 0;
    const CNDIC_RESULT& best = res[nres - 1];
    char content[260];
    GetCNContent(best.InfoStart, best.InfoLen, content);
    int na = 0;
    cn[0].nMorp = 0;
    char item[64];
    int il = 0;
    int marks = 0;
    auto morph = [&]() -> tCNMORP_ITEM* { return cn[na].nMorp < kMaxMorphemes ? &cn[na].MI[cn[na].nMorp] : nullptr; };
    auto close_morph = [&]() {
        tCNMORP_ITEM* m = morph();
        if (m) {
            m->info = il > 0 ? item[0] : 0;
            if (m->info == '9' && cn[na].nMorp > 0) ++marks;
            cn[na].nMorp++;
        }
        il = 0;
    };
    if (tCNMORP_ITEM* m = morph()) m->Morpheme[0] = 0;
    for (int i = 0; content[i]; ++i) {
        unsigned char b = static_cast<unsigned char>(content[i]);
        if (b & 0x80) {
            if (il < 40 && content[i + 1]) {
                item[il++] = char(b);
                item[il++] = content[i + 1];
            }
            if (content[i + 1]) ++i;
        } else if (b == '_') {
            if (tCNMORP_ITEM* m = morph()) {
                memcpy(m->Morpheme, item, size_t(il));
                m->Morpheme[il] = 0;
            }
            il = 0;
        } else if (b == ' ' || b == '|') {
            close_morph();
            if (b == '|' && na + 1 < kMaxAnalyses) {
                ++na;
                cn[na].nMorp = 0;
            }
            if (tCNMORP_ITEM* m = morph()) m->Morpheme[0] = 0;
        } else if (il < 40) {
            item[il++] = char(b);
        }
    }
    close_morph();
    int count = na + 1;
    for (int a = 0; marks > 0 && a < count && count < kMaxAnalyses; ++a) {
        tCNMORP_RESULT& src = cn[a];
        tCNMORP_RESULT& dst = cn[count];
        dst.nMorp = 0;
        bool joined = false;
        for (int k = 0; k < src.nMorp; ++k) {
            tCNMORP_ITEM m = src.MI[k];
            if (!joined && k + 1 < src.nMorp && src.MI[k + 1].info == '9') {
                size_t l1 = strlen(m.Morpheme), l2 = strlen(src.MI[k + 1].Morpheme);
                if (l1 + l2 > 40) l2 = 40 - l1;
                memcpy(m.Morpheme + l1, src.MI[k + 1].Morpheme, l2);
                m.Morpheme[l1 + l2] = 0;
                if (m.info >= 'A' && m.info <= 'E') m.info = 'N';
                joined = true;
                ++k;
            }
            dst.MI[dst.nMorp++] = m;
        }
        ++count;
        if (joined && --marks == 0) break;
    }
    if (marks > 0 && count >= kMaxAnalyses) MaCountCut(kLimCnContent);
    if (best.len == hword_len) {
        *cn_count = uint16_t(count);
        MorpResult_Index = 0;
        return 1;
    }
    int r = TopicMorpAnal(hword + best.len, uint16_t(hword_len - best.len), kRestOfCompound,
                          Jong(hword[best.len - 1].j_code));
    if (!r) return 0;
    *cn_count = uint16_t(count);
    return 1;
}

namespace {

// The noun chains of one word: every dictionary noun starting at each
// position (the vertices) and, for each, the nouns starting where it ends.
// The tables are static: the analysis runs in one thread at a time.
struct NounGraph {
    HANGUL* h_word;
    const uint16_t* W;
    int N;
    VERTEX* vtx;
    int nv = 0;
    int first_at[kScratch], count_at[kScratch];
    int (*succ)[kMaxSucc + 1];

    // The nouns of two syllables or more starting at p, longest first.
    void Collect(int p) {
        DIC_RESULT res[kMaxDicResults];
        uint16_t nres = 0;
        int slot = GetJosaHeaderIndex(W[p]);
        if (slot < 0) return;
        SearchDic(h_word + p, uint16_t(N - p), uint16_t(slot), res, &nres);
        if (p == 0 && N == 2 && (nres == 0 || res[nres - 1].len < 2)) return;
        first_at[p] = nv;
        for (int k = int(nres) - 1; k >= 0 && res[k].len > 1; --k) {
            if (!IsNoun(static_cast<unsigned char>(res[k].info[0]))) continue;
            if (nv >= kMaxVertices) {
                MaCountCut(kLimCnVertices);
                break;
            }
            CDIC_RESULT c{};
            c.len = res[k].len;
            c.jong = res[k].jong;
            for (const char* q = res[k].info; *q; ++q)
                if (IsKept(static_cast<unsigned char>(*q)) && c.ninfo < 49) c.info[c.ninfo++] = *q;
            if (c.ninfo == 0) continue;
            c.idx = uint16_t(nv);
            vtx[nv].r = c;
            vtx[nv].start_idx = uint16_t(p);
            ++nv;
            ++count_at[p];
        }
    }

    // Successors: the nouns starting right after each vertex that leaves at
    // least two syllables.
    void Link() {
        for (int v = 0; v < nv; ++v) {
            int e = vtx[v].start_idx + vtx[v].r.len, n = 0;
            if (e <= N - 2 && vtx[v].r.jong == 0 && count_at[e] > 0)
                for (int k = first_at[e]; k < first_at[e] + count_at[e]; ++k) {
                    if (n >= kMaxSucc) {
                        MaCountCut(kLimCnSuccessors);
                        break;
                    }
                    succ[v][n++] = k;
                }
            succ[v][n] = -1;
        }
    }

    // False when the word's first syllables start no noun.
    bool Build() {
        for (int p = 0; p < N; ++p) first_at[p] = count_at[p] = 0;
        Collect(0);
        if (N == 2 && count_at[0] == 0) return false;
        for (int p = 2; p <= N - 2; ++p)
            if (IsHan(W[p])) Collect(p);
        vtx[nv].start_idx = 60000;
        Link();
        return true;
    }
};

// The walk over the chains from each noun at the word's start; a chain is
// an analysis when the word ends with its last noun or the rest reads as a
// suffix, the copula, a predicate-forming suffix or a particle.
struct ChainWalk {
    // B and S: the morpheme count and index of the analysis the chains extend.
    ChainWalk(NounGraph& graph, uint16_t b, uint16_t s) : g(graph), B(b), S(s) {}
    NounGraph& g;
    uint16_t B, S;
    bool stop = false;
    JEDIC_RESULT jr[kMaxJeResults];
    uint16_t jn = 0;
    uint16_t t[kScratch];

    void Complete() {
        if (MorpResult_Index < kMaxAnalyses) {
            CopyResult(MorpResult[MorpResult_Index + 1], MorpResult[MorpResult_Index]);
            ++MorpResult_Index;
        } else {
            MaCountCut(kLimAnalyses);
        }
        if (MorpResult_Index >= kStopAt) {
            stop = true;
            MaCountCut(kLimCnStop);
        }
    }

    // The noun of a vertex as the morpheme of its level.
    void PutNoun(const VERTEX& v, int level) {
        tMORP_RESULT& cur = CurResult();
        cur.nMorp = uint16_t(B + level + 1);
        Morpheme_Index = uint16_t(S + level);
        uint16_t m[kScratch];
        for (int i = 0; i < v.r.len; ++i) m[i] = g.W[v.start_idx + i];
        if (v.r.jong) m[v.r.len - 1] = NoJong(m[v.r.len - 1]);
        if (Morpheme_Index < kMaxMorphemes) {
            char info[51];
            memcpy(info, v.r.info, v.r.ninfo);
            info[v.r.ninfo] = 0;
            SetMorph(cur.MI[Morpheme_Index], m, v.r.len, info, v.r.ninfo);
        }
        Morpheme_Index = uint16_t(S + level + 1);
    }

    // A noun suffix after the chain, unless a longer noun covers it: true
    // when that ends the reading (the analysis is then complete).
    bool Suffix(const VERTEX& v, int& c) {
        const uint16_t* W = g.W;
        const int N = g.N;
        for (int k = 0; k < g.nv; ++k)
            if (g.vtx[k].start_idx == v.start_idx && g.vtx[k].r.len == v.r.len + 1 && g.vtx[k].r.jong == 0)
                return false;
        uint16_t suf = W[c];
        PutMorph(&suf, 1, "JUBMISA");
        ++c;
        tMORP_ITEM& sm = CurResult().MI[Morpheme_Index > 0 ? Morpheme_Index - 1 : 0];
        if (c == N) {
            if (suf == kGwa) strcpy(sm.info, "JUBMISA J25");
            if (suf == kPpun) strcpy(sm.info, "JUBMISA J6");
            Complete();
            return true;
        }
        if (c == N - 1 && suf == kPpun && W[c] == kMan) {
            uint16_t pm[2] = {kPpun, kMan};
            SetMorph(sm, pm, 2, "J6");
            Complete();
            return true;
        }
        return false;
    }

    // The rest from c - 1 on read by `read` (the copula or a predicate-forming
    // suffix): true when decided (complete on 1); else the morphemes are taken back.
    template <typename Read>
    bool Rest(int c, Read read) {
        uint16_t sm = Morpheme_Index, sn = CurResult().nMorp;
        memset(t, 0, sizeof t);
        for (int i = c - 1; i < g.N; ++i) t[i - c + 1] = g.W[i];
        int r = read(reinterpret_cast<HANGUL*>(t), uint16_t(g.N - c));
        if (r == 1) Complete();
        if (r == 1 || r == 2) return true;
        Morpheme_Index = sm;
        CurResult().nMorp = sn;
        return false;
    }

    // The rest of the word after the chain ending at vertex v.
    void ReadRest(const VERTEX& v) {
        const uint16_t* W = g.W;
        const int N = g.N;
        int c = v.start_idx + v.r.len;
        if (c == N && v.r.jong == 0) {
            Complete();
            return;
        }
        if (c > N) return;
        if (c < N && v.r.jong == 0 && IsJubmi(W[c]) && Suffix(v, c)) return;
        if (c < N && v.r.jong == 0) {
            bool ida = IsNgVowel(W[c], jh::I) || (W[c] == kDa && c == N - 1 && !HasJong(W[c - 1])) ||
                       (IsNgVowel(W[c], jh::YEO) && c + 1 < N && !HasJong(W[c - 1]));
            if (ida && Rest(c, [](HANGUL* w, uint16_t n) { return CheckIda(w, n, 0); })) return;
            bool has34 = memchr(v.r.info, 34, v.r.ninfo) != nullptr, has33 = memchr(v.r.info, 33, v.r.ninfo) != nullptr;
            unsigned code = has34 ? 34 : has33 ? 33 : static_cast<unsigned char>(v.r.info[0]);
            if (Rest(c, [code](HANGUL* w, uint16_t n) { return VAJubSaProc(w, n, uint16_t(code)); })) return;
        }
        if (SearchJosaDic(g.h_word + c - 1, uint16_t(N - c), v.r.jong, jr, &jn) == 1 &&
            CheckJosa(g.h_word, uint16_t(c), v.r.jong)) {
            uint16_t pm[kScratch];
            int n = 0;
            if (v.r.jong) pm[n++] = BareJong(W[c - 1]);
            for (int i = c; i < N; ++i) pm[n++] = W[i];
            char tag[100];
            JosaTag(jr, jn, "J", tag, sizeof tag);
            PutMorph(pm, n, tag);
            Complete();
        }
    }

    // Depth first from each noun at the word's start.
    void Run() {
        static tSTACK stack[kMaxStack];
        for (int root = 0; root < g.count_at[0] && !stop; ++root) {
            int sp = 0;
            stack[sp++] = tSTACK{g.first_at[0] + root, 0, 0};
            while (sp > 0 && !stop) {
                tSTACK top = stack[--sp];
                const VERTEX& v = g.vtx[top.node];
                PutNoun(v, top.level);
                for (int k = 0; g.succ[top.node][k] >= 0; ++k) {
                    if (sp >= kMaxStack) {
                        MaCountCut(kLimCnStack);
                        break;
                    }
                    stack[sp++] = tSTACK{g.succ[top.node][k], top.level + 1, 0};
                }
                ReadRest(v);
            }
        }
    }
};

}  // namespace

int CheckCompNoun(HANGUL* h_word, uint16_t h_word_len, HANGUL /*pre_char*/, uint16_t /*info*/) {
    uint16_t* W = Codes(h_word);
    const int N = h_word_len;
    if (N < 2 || !IsHan(W[0])) return 0;
    const uint16_t B = CurResult().nMorp, S = Morpheme_Index, R0 = MorpResult_Index;
    static VERTEX vtx[kMaxVertices + 1];
    static int succ[kMaxVertices][kMaxSucc + 1];
    NounGraph g{h_word, W, N, vtx, 0, {}, {}, succ};
    if (!g.Build()) return 0;
    ChainWalk walk(g, B, S);
    walk.Run();
    return MorpResult_Index > R0 ? 1 : 0;
}
