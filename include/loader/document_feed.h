// The documents of one tagged-text data file, read and split into sections
// ahead of the load by a thread of its own, and handed to the loading
// thread in file order.
//
// The reading thread only reads and splits: it prints nothing and writes no
// file, so every message, error record and question of the load comes from
// the loading thread, in the order of the documents, as when the load read
// them itself. Documents travel in batches, one being loaded while the
// next is read; a batch ends at a number of documents or of bytes,
// whichever comes first, so the read-ahead stays small whatever the file.
//
// The feed owns its thread and the documents it hands out; the parser and
// the document structure are the caller's, used by the reading thread only
// while the feed lives (the caller touches neither's reading side in that
// time; writing error records through the parser is safe, as it keeps no
// state for them). When no thread can be had, Next reads the documents
// itself.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loader/loader_schema.h"
#include "loader/text_parser.h"
#include "qsm/section_t.h"

// One document as the parser gave it.
struct FedDocument {
    // GetNextDocument's result; NO_MORE_DOCUMENT and BORDER_STRING_NOT_FOUND
    // end the file (nothing is handed out after them).
    int read_rc = 0;
    // SplitIntoSections' result, when read_rc is 0.
    int split_rc = 0;
    std::string document;
    std::vector<section_t> sections;
    std::string err_log;
};

class DocumentFeed {
public:
    // Starts reading `parser`'s open file: documents cut at `doc`'s border
    // string, converted from `encoding`, split by `doc`'s tags.
    DocumentFeed(TextParser& parser, const doc_struct_t& doc, const std::string& encoding);
    // Stops the reading thread (the documents not handed out are dropped).
    ~DocumentFeed();
    DocumentFeed(const DocumentFeed&) = delete;
    DocumentFeed& operator=(const DocumentFeed&) = delete;

    // The next document; it stays valid, and the caller may change it,
    // until the next call. Not called again after a document that ends the
    // file.
    FedDocument& Next();

private:
    struct Batch {
        std::vector<FedDocument> docs;
        std::size_t used = 0;
    };

    void read(FedDocument& d);
    void run();

    TextParser& m_parser;
    const doc_struct_t& m_doc;
    const std::string m_encoding;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full, m_spare;
    bool m_stopping = false;
    // The batch being handed out and its next document.
    std::unique_ptr<Batch> m_current;
    std::size_t m_at = 0;
    // Without a thread: the one document, read at each Next.
    FedDocument m_inline;
    bool m_threaded = false;
    std::thread m_thread;
};
