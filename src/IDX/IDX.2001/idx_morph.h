// Bridge between the term extractor and the Korean morphological analyser.
//
// The extractor (IDX_MainProc) owns dispatch, word pairs and the stop-word
// sets; the analyser implements these functions: dictionary loading and the
// terms of INDEX_BY_MA (106, also the second half of INDEX_AS_IS_MA 107) and
// INDEX_BY_MIX_MA (113). Terms are written into the caller's array; nothing
// returned here is owned by the analyser. Process-wide, single-threaded.
//
// Helpers the analyser may reuse (declared beside this file):
//   idx_tokenizer.h  UTF-8/UTF-32 conversion, classes, InitTokenizer,
//                    GetNextToken, IDX_PrevToken, ucs2_to_johab, johab_to_ucs2
//   idx_terms.h      IDX_PutTerm (bounded term write, cut at a character
//                    boundary), strlower
//   idx_stopword.h   IDX_FindStopWord
//   idx_hanja.h      HjHgMap, Hanja2Hangul_UCS4, GetHangulChars, DuemConv,
//                    MixedHanjaProc, AppendHanjaVariableToPostInfo
//   idx_stem.h       IDX_strip_affixes
#pragma once

#include "idx/IDX_user.h"

// The request as the extraction routines see it.
struct IDX_Request {
    unsigned char req;                        // 106 (and the MA half of 107) or 113
    int startWordNum;                         // the running word number starts here
    STRUCT_OPTION_IDX opt;                    // stem, hanja (variant option), hj_hg, highlight;
                                              // dels is null and off_num 0 except for 104/102
    int (*isStopWord)(const char* utf8word);  // 1: in an active stop-word set
};

// Loads the morphological dictionaries of the installation root `root`
// (directory root + "/lib/q_dic"; IDX_InitIDX has checked that it fits
// 511 bytes). 0 on success, -5300 on failure. Called by every IDX_InitIDX;
// a later call replaces what an earlier one loaded.
int IDX_MorphInit(const char* root);

// Detaches and releases the dictionaries. Called by IDX_CloseIDX.
void IDX_MorphClose();

// Writes the terms of request rq.req for `value` (NUL-terminated UTF-8,
// may be modified) from terms[0] on, at most `capacity` entries, and
// returns their number. Word pairs are added by the caller afterwards.
int IDX_MorphTerms(const IDX_Request& rq, char* value, POSTINFO* terms, int capacity);
