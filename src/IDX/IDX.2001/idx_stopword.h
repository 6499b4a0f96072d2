// Stop-word sets of the process: any number of named sets, each a
// sorted copy of its words owned here, and the list of active sets that the
// index-type routines consult. Process-wide, unguarded (one request at a
// time). Nothing is stored on disk.
#pragma once

// 1 when the word (UTF-8, exact bytes) is in an active set, else 0.
int IDX_FindStopWord(const char* word);
// Whether any set is active: without one IDX_FindStopWord answers 0 for
// every word, and a request need not ask it.
bool IDX_StopWordSetActive();

// Registration from an array: 1 registered, 2 the name exists, 0 no memory.
// `replace` puts the words into the named slot instead (registering when
// absent) and answers 1.
int RegisterStopWordSetArr(const char* name, const char* const* words, int count, bool replace);
// Request 201: words separated by blanks, tabs and newlines; a text without
// words registers nothing and answers 0.
int RegisterStopWordSet(const char* text, const char* name);
int DiscardStopWordSet(const char* name);
int ActivateStopWordSet(const char* name);
int ActivateStopWordSets(const char* const* names, int n);
int DeActivateStopWordSets();
void InitStopWordSet();
void CloseStopWordSet();
