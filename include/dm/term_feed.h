// The term extraction of a bulk section pass, run ahead of the recording by
// a thread of its own.
//
// The pass's thread reads each document's value and puts it into the feed;
// the extraction thread runs the indexer over the values in the order they
// were put and hands each document's term records back, in the same order,
// in batches (a batch ends at a number of documents or of value bytes,
// whichever comes first; three are in flight: one being filled, one being
// extracted, one being recorded). While the feed lives the extraction thread
// alone uses the indexer and the analyser, whose state is process-wide and
// unguarded: the caller sets the pass's stop-word set and options before it
// makes the feed and touches neither, nor calls the indexer, until the feed
// is gone. The extraction thread prints nothing, writes no file, touches no
// store and is born with every signal blocked, so every message, store
// write and the interrupt stay with the pass's thread.
//
// The feed owns its thread, the values put into it and the term areas its
// documents point into (a handed-out document and its records stay valid
// until the next call of Slot or Next). When no thread can be had, or a
// test forbids it, each document is extracted by Next itself, into the
// process-wide term array (dm/term_extraction.h), one document in flight at
// a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "idx/IDX_user.h"
#include "qsm/qsm_define.h"

// One document of a pass.
struct FedTerms {
    // Set by the pass's thread before Put.
    q_rec_t did = 0;
    // A read's failure code: the document is handed back with it, unextracted.
    int rc = 0;
    // Nothing to extract (an empty basic value): handed back without terms.
    bool empty = false;
    // The value to extract (taken over by the feed).
    std::string text;

    // Set by the extraction: `n` records at `terms`, or a failure in rc
    // (-5301 without a term array).
    const POSTINFO* terms = nullptr;
    int n = 0;
};

class TermFeed {
public:
    // Extraction of `code` with `option` (copied: the feed's extractions
    // use this copy only).
    TermFeed(unsigned char code, const STRUCT_OPTION_IDX& option);
    // Stops the extraction thread after the document it is extracting (the
    // documents not handed back are dropped).
    ~TermFeed();
    TermFeed(const TermFeed&) = delete;
    TermFeed& operator=(const TermFeed&) = delete;

    // Whether a document can be put now without waiting.
    bool Room() const;
    // The place of the next document to put, emptied; Put hands it over.
    // Called only when Room() is true.
    FedTerms& Slot();
    void Put();
    // Whether documents put are not handed back yet.
    bool Pending() const { return m_put != m_taken; }
    // The next document put, extracted (waits for it). Called only when
    // Pending() is true.
    const FedTerms& Next();

    // Whether the extraction runs in a thread of its own.
    bool threaded() const { return m_threaded; }

private:
    // A term area: IDX_MAX_TERMS records reserved, the pages written kept.
    struct Area {
        POSTINFO* terms = nullptr;
        std::size_t touched = 0;
        ~Area();
    };
    struct Batch {
        std::vector<FedTerms> docs;
        std::size_t used = 0;
        std::size_t bytes = 0;
        // The areas the documents' records are in, the first always there.
        std::vector<std::unique_ptr<Area>> areas;
    };

    void extract(Batch& b);
    void run();

    const unsigned char m_code;
    // Used by the extractions alone (the indexer's request may change it).
    STRUCT_OPTION_IDX m_option;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_queued, m_done, m_spare;
    std::atomic<bool> m_stopping{false};
    // Filled by the pass's thread, not yet sent.
    std::unique_ptr<Batch> m_filling;
    // Being handed out, and its next document.
    std::unique_ptr<Batch> m_current;
    std::size_t m_at = 0;
    std::size_t m_put = 0, m_taken = 0;
    // Without a thread: the one document.
    FedTerms m_inline;
    bool m_threaded = false;
    std::thread m_thread;
};
