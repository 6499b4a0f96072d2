// The process-wide objects of the retrieval engine. The program that runs
// the engine (the server, the experiment tool, a test) creates them, sets
// these pointers once and frees them at shutdown; the engine only uses
// them and never creates, replaces or frees one. All start as null.
//
// Sharing: objects made by the server's parent before it forks are
// inherited, and each process then has its own copy; no Berkeley DB handle
// inside them is used across the fork (each worker opens its own). Within a
// process they are used by one request at a time.
#pragma once

class VadeZuvido;
class Reru;
class set_m;
class summary_m;
class memory_db;
class RedoUserQuery;

// The table registry of the process, built after the database is opened
// and refreshed after online writes.
extern VadeZuvido* tablesInfo;
// The tree store object of the open database; the engine reaches the
// storage manager through it.
extern Reru* rm;
// The result-set store.
extern set_m* sm;
// The summary store, made only when the volume has a "summaryDB" directory.
extern summary_m* sum_m;
// True when the summary store exists and was opened (it is then closed at
// shutdown).
extern bool bsummary_db_checking;
// The memory-resident section store.
extern memory_db* mem_m;
// The user-query recorder.
extern RedoUserQuery* userQuery;
