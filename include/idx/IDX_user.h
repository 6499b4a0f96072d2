// Indexer: turns one UTF-8 section value into index terms by index type,
// converts Hanja to Hangul and keeps the process's stop-word sets.
//
// Ownership: the term array (POSTINFO*) belongs to the caller; the indexer
// only writes entries into it. Stop-word sets are copied on registration and
// belong to the indexer until discarded, replaced, or IDX_CloseIDX.
// Threads: all indexer state is process-wide and unguarded; a process runs
// one request at a time (the server's workers are separate processes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "share/index_type.h"

// Size of a term key; a term of exactly IDX_KEY_SIZE bytes carries no NUL.
constexpr int IDX_KEY_SIZE = 256;
// Number of entries IDX_MainProc may write into the caller's array.
constexpr int IDX_MAX_TERMS = 1000000;

// One extracted term. The data manager reads the same layout as idx_postinfo_t.
struct POSTINFO {
    char key[IDX_KEY_SIZE];  // UTF-8, NUL-terminated unless keyLen == 256
    uint32_t keyLen;         // byte length of key
    uint32_t psgNum;         // kind of the term (see the index-type routines)
    uint32_t wordNum;        // word position
    uint16_t c_type;         // character class, highlight mode of 112 only
};

// The data manager's name for the same record.
typedef POSTINFO idx_postinfo_t;

struct INDEX_OFFSET {
    uint16_t start;  // first character, counted from 0
    uint16_t len;    // number of characters
};

// Options of one request, passed by value.
struct STRUCT_OPTION_IDX {
    int highlight;                // 112: every character with its class
    int stem;                     // 1: English words are stemmed (106, 113)
    int hanja;                    // variant lists: tens digit $S, hundreds $V, thousands $T
    int hj_hg;                    // 1: Hanja is read as Hangul
    int idx_bigram;               // word pairs after 104, 105, 106, 112, 113
    char* dels;                   // delimiter characters (104 only), or null
    char* dCode;                  // bytes deleted from the value, or null
    INDEX_OFFSET idx_offset[10];  // character ranges (102 only)
    uint16_t off_num;             // valid entries of idx_offset
};

// Request codes of IDX_MainProc: the index-type codes of share/index_type.h,
// then the Hanja conversion and the stop-word requests.
enum : unsigned char {
    IDX_REQ_DO_NOT_INDEX = IDX_DO_NOT_INDEX,
    IDX_REQ_AS_IS = IDX_INDEX_AS_IS,
    IDX_REQ_AS_NUMERIC = IDX_INDEX_AS_NUMERIC,
    IDX_REQ_BY_TOKEN = IDX_INDEX_BY_TOKEN,
    IDX_REQ_BY_CHAR = IDX_INDEX_BY_CHAR,
    IDX_REQ_BY_MA = IDX_INDEX_BY_MA,
    IDX_REQ_AS_IS_MA = IDX_INDEX_AS_IS_MA,
    IDX_REQ_BY_MIX_CHAR = IDX_INDEX_BY_MIX_CHAR,
    IDX_REQ_BY_MIX_MA = IDX_INDEX_BY_MIX_MA,
    IDX_REQ_DNA = IDX_INDEX_DNA,
    IDX_REQ_TRDNA = IDX_INDEX_TRDNA,
    IDX_REQ_PROTEIN = IDX_INDEX_PROTEIN,
    IDX_REQ_AS_COUNT = IDX_INDEX_AS_COUNT,
    IDX_REQ_HANJA2HANGUL = 130,
    IDX_REQ_SW_REGISTER = 201,
    IDX_REQ_SW_DISCARD = 202,
    IDX_REQ_SW_ACTIVATE = 203,
    IDX_REQ_SW_DEACTIVATE = 204,
};

// Loads the morphological dictionaries and the Hanja tables from
// <root>/lib/q_dic and forgets every stop-word set. 0, or -5300 when the
// dictionaries cannot be loaded (or the directory path is too long).
int IDX_InitIDX(const char* root);
// Releases the dictionaries and the stop-word sets. Always 0.
int IDX_CloseIDX();

// One request. `data` is the NUL-terminated UTF-8 value; requests 102, 103
// and 107 trim it in place, so pass a copy. The array must hold
// IDX_MAX_TERMS entries. Result: terms written (101-130) or a status
// (201-204). Requests 201-203 read the set name from the first 256 bytes of
// data (up to a blank or NUL); 201 reads its words from byte 256 on, so its
// data must be at least 256 bytes followed by a NUL-terminated text.
int IDX_MainProc(unsigned char req, char* data, POSTINFO* PostInfo, int startWordNum, STRUCT_OPTION_IDX opt);
// The same with the array's capacity given: at most `capacity` entries are
// written. Callers with smaller arrays (100,000 entries) use this one.
int IDX_MainProcN(unsigned char req, char* data, POSTINFO* PostInfo, int capacity, int startWordNum,
                  STRUCT_OPTION_IDX opt);

// Registers a stop-word set (words are copied and sorted): 1 registered,
// 2 a set of that name exists already (left unchanged), 0 no memory. The
// registry holds as many sets as memory allows (one per table a process
// opens).
int RegisterSWSet(const char* swid, const char* const* SWSet, int SWNum);
// Replaces the words of the named set in its slot (registers it when the
// name is unknown); the set stays active where it was. 1 done, 0 no memory.
int ReplaceSWSet(const char* swid, const char* const* SWSet, int SWNum);
// The named sets become the active ones, in the given order. Always 1.
int ActivateSWSet(const char* const* SWIDs, int SWIDNum);
// No set is active any more. Always 1.
int DeActivateSWSet();

// Term arrays: reserves `count` zero-filled entries without touching their
// pages (anonymous mmap), so a 1,000,000-entry array (272 MB) costs only
// what is written. Null when the reservation fails. Release with
// IDX_FreePostInfo and the same count.
POSTINFO* IDX_AllocPostInfo(size_t count);
void IDX_FreePostInfo(POSTINFO* terms, size_t count);
