// Term extraction by index type: one routine per type, each writing terms
// from terms[0] on (at most `cap`) and returning their number. They read the
// request (options, start word number, stop-word test) from `rq`. Work
// areas are process-wide and reused; not re-entrant.
#pragma once

#include "idx_morph.h"

int IDX_IndexAsIs(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
int IDX_IndexAsNumeric(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
int IDX_IndexByToken(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
int IDX_IndexByChar(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
int IDX_IndexByMixChar(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
// 116 and 117 (one rule), 118.
int IDX_IndexDNA(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
int IDX_IndexProtein(char* value, POSTINFO* terms, int cap, const IDX_Request& rq);
// Range terms of request 102 over the trimmed value.
int RangeIndex(const char* value, POSTINFO* terms, int cap, const IDX_Request& rq);

// Appends word pairs after the first n terms; returns the new total.
int IDX_AddIndexBigram(POSTINFO* terms, int n, int cap);
