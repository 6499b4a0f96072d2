// Analysis result tables of the morphological analyser and the interfaces
// between its analysis routines.
//
// MorpResult holds the analyses (candidates) of the word being analysed;
// slot MorpResult_Index is the analysis under construction and
// MI[Morpheme_Index] its next morpheme. The tables have one spare slot
// beyond their 100 analyses (and every analysis 100 morphemes): once the
// table is full, further analyses are built in the spare slot and dropped.
// Checkers answer 1 (current analysis complete), 2 (they counted analyses
// of their own, the current one is not complete) or 0 (nothing).
// All of it is process-global: the analyser serves one word at a time.
#pragma once

#include <cstdint>

#include "ma_dic.h"

constexpr int kMaxAnalyses = 100;
constexpr int kMaxMorphemes = 100;
constexpr int kMaxMorphemeChars = 40;
constexpr int kMaxWordChars = 40;
constexpr int kScratch = 128;  // scratch word length of the analysis routines

struct tMORP_ITEM {
    HANGUL Morpheme[kMaxMorphemeChars + 1];
    uint16_t ninfo;
    char info[100];
};
struct tMORP_RESULT {
    uint16_t nMorp;
    tMORP_ITEM MI[kMaxMorphemes + 1];
    uint16_t prev;
};

extern tMORP_RESULT MorpResult[kMaxAnalyses + 1];
extern tMORP_RESULT SusaMorpResult[kMaxAnalyses + 1];
extern uint16_t MorpResult_Index, SusaMorpResult_Index, Morpheme_Index;

// The analysis under construction (the spare slot once the table is full).
tMORP_RESULT& CurResult();
// Writes one morpheme at Morpheme_Index of the current analysis (codes cut
// at 40), adds 1 to nMorp and advances Morpheme_Index.
void PutMorph(const uint16_t* codes, int n, const char* tag, uint16_t ninfo = 1);
// Writes a morpheme at index `at` of `r` without touching the counters.
void SetMorph(tMORP_ITEM& item, const uint16_t* codes, int n, const char* tag, uint16_t ninfo = 1);
int MorphLen(const tMORP_ITEM& item);
// Accept: Morpheme_Index 0 and one more completed analysis (when there is room).
void AcceptResult();
// Copies an analysis (its morphemes in use only).
void CopyResult(tMORP_RESULT& dst, const tMORP_RESULT& src);
// Copies the first n morphemes of analysis `from` into the next slot.
void CopyHead(uint16_t from, uint16_t n);

inline uint16_t* Codes(HANGUL* w) { return &w[0].j_code; }
inline const uint16_t* Codes(const HANGUL* w) { return &w[0].j_code; }

// ---- entry and driver (ma_driver.cpp) ----
struct JO_INDEX_ITEM {
    JO_CHAR str[128];
    uint8_t str_len;
    uint8_t loc;
};
struct JO_INDEX_WORD {
    uint8_t nIndex;
    JO_CHAR org_str[128];
    uint8_t org_str_len;
    JO_INDEX_ITEM IDX[256];
    uint32_t location;
};
struct tCNMORP_ITEM {
    char Morpheme[41];
    char info;
};
struct tCNMORP_RESULT {
    uint16_t nMorp;
    tCNMORP_ITEM MI[kMaxMorphemes];
};

int GetIndexFromOneWord(JO_CHAR* han_word, int hword_len, JO_INDEX_WORD* idx_words, int mode);
int CheckJohabStr(const JO_CHAR* han_word, int hword_len);
int MorpAnal_J(JO_CHAR* han_word, int hword_len);
int FilterJOIndexWord(JO_INDEX_WORD* idx_words);
int CompJStr(const JO_CHAR* s1, int s1_len, const JO_CHAR* s2, int s2_len);
int CopyCNMAResultToMorpResult(const tCNMORP_RESULT* CNMorpRes, uint16_t CNMorpRes_Index);
int ConvertJo2Wan(const HANGUL* h_word, int h_word_len, char* wan_str);
int ConvertWan2Jo(const char* w_str, HANGUL* j_str);

// ---- compound nouns (ma_compnoun.cpp) ----
int CheckCompNounWord(HANGUL* hword, uint16_t hword_len, uint16_t h_idx, tCNMORP_RESULT* CNMorpRes,
                      uint16_t* CNMorpRes_Index);
int ConvertCNInfoToNewDicInfo(char CNInfo, char* DicInfo);
int CheckCompNoun(HANGUL* h_word, uint16_t h_word_len, HANGUL pre_char, uint16_t info);

// ---- numerals (ma_susa.cpp) ----
int CheckSusaWord(HANGUL* hword, int hword_len, const char* word, tMORP_RESULT* sMorpResult,
                  uint16_t* sMorpResult_Index);
int SusaUnitSearch(const HANGUL* hword, int hword_len, uint16_t* idx);

// ---- unknown words (ma_unknown.cpp) ----
struct ITF_MORP_ITEM {
    char Morpheme[128];
    char info[32];
};
struct ITF_MORP_RESULT {
    uint16_t nMorp;
    ITF_MORP_ITEM MI[32];
};
struct ITF_MA_RESULT {
    char org_word[128];
    ITF_MORP_RESULT IMR[20];
    uint16_t MARes_num;
};
int KAnalysisUnknownWord(HANGUL* h_word, uint16_t h_word_len, ITF_MA_RESULT* ma_result);
int CopyMorpResultToMAResult(ITF_MA_RESULT* ma_result);

// ---- tags and topic analysis (ma_tags.cpp) ----
void Convert_NumInfo(uint16_t info, char* info_str);
void Convert_StrInfo(const char* info, char* info_str);
int TopicMorpAnal(HANGUL* hword, uint16_t hword_len, int mode, int jong);

// ---- dictionary-matched words (ma_word.cpp) ----
// Modes of KAnalysisWord and TopicMorpAnal: kWholeWord analyses a word;
// kNounsOnly tries noun stems only; kAfterNumeral reads the rest of a word
// after a numeral behind a pseudo noun stem; kLongestMatch (TopicMorpAnal
// only) answers the length of the longest dictionary match without its
// final consonant; kRestOfCompound (the rest of a compound noun) reads no
// predicate-forming suffix and no further compound.
enum : int { kWholeWord = 1000, kNounsOnly = 1002, kAfterNumeral = 1003, kLongestMatch = 1004, kRestOfCompound = 1006 };
int KAnalysisWord(HANGUL* h_word, uint16_t h_word_len, DIC_RESULT* dic_result, uint16_t dic_res_idx, int mode);
int CheckJosa(const HANGUL* h_word, uint16_t j_pos, uint16_t jong);
// "J" + the categories of the particle results of the longest length, last first.
void JosaTag(const JEDIC_RESULT* res, uint16_t n, const char* prefix, char* tag, int cap);

// ---- endings and copula (ma_eomi.cpp) ----
int CheckEomi(HANGUL* h_word, uint16_t h_word_len, int16_t first_jong_only);
int CheckIda(HANGUL* h_word, uint16_t h_word_len, uint16_t jong);
int IsFirstPreEomiChar(uint16_t one_char);
int IsFirstAEomiChar(uint16_t one_char);
int IsFirstEoEomiChar(uint16_t one_char);

// ---- predicate-forming suffixes (ma_vajubsa.cpp) ----
int VAJubSaProc(HANGUL* h_word, uint16_t h_word_len, uint16_t info);

// ---- irregular stems (ma_irregular.cpp) ----
int S_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len);
int D_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len);
int B_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len, uint16_t* s_pos, uint16_t* jong);
int H_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len, uint16_t* s_pos, uint16_t* jong);
int RUE_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len, uint16_t* s_pos);
int EU_IrrProc(HANGUL* h_word, uint16_t h_word_len, uint16_t pre_morp_len, uint16_t* jong, uint16_t* new_len);
