// The documents of one load file, read (and cut into sections) ahead of
// the load by a thread of its own, and handed to the loading thread in file
// order: the documents of a tagged-text file (DocumentFeed), the records of
// a CSV file (RecordFeed) and the documents of an XML document group
// (FedGroupDocument), all through one read-ahead (ReadAheadFeed).
//
// The reading thread only reads and splits: it prints nothing and writes no
// file, so every message, error record and question of the load comes from
// the loading thread, in the order of the documents, as when the load read
// them itself. What a reader would print while it reads a document travels
// with that document, for the loading thread to print as it takes it.
// Documents travel in batches, one being loaded while the next is read; a
// batch ends at a number of documents or of bytes, whichever comes first,
// so the read-ahead stays small whatever the file, or earlier when the
// loading thread waits for it.
//
// A feed owns its thread and the documents it hands out; the reader and
// the structure it reads by are the caller's, used by the reading thread
// only while the feed lives (the caller touches neither's reading side in
// that time; writing error records through the tagged-text parser is safe,
// as it keeps no state for them). When no thread can be had, Next reads the
// documents itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loader/csv_loader_schema.h"
#include "loader/csv_parser.h"
#include "loader/loader_schema.h"
#include "loader/text_parser.h"
#include "qsm/section_t.h"
#include "share/document_body.h"

// One document as the tagged-text parser gave it.
struct FedDocument {
    // GetNextDocument's result; NO_MORE_DOCUMENT and BORDER_STRING_NOT_FOUND
    // end the file (nothing is handed out after them).
    int read_rc = 0;
    // SplitIntoSections' result, when read_rc is 0.
    int split_rc = 0;
    std::string document;
    std::vector<section_t> sections;
    std::string err_log;

    bool EndsFeed() const;
    std::size_t Bytes() const { return document.size(); }
    void ReleaseRoom();
};

// One record as the CSV reader gave it.
struct FedRecord {
    // GetNextDocument's result; NO_MORE_DOCUMENT ends the file.
    int read_rc = 0;
    // The record's fields, and MakeSections' document when read_rc is 0.
    std::vector<std::string> fields;
    std::vector<section_t> sections;
    // What the reader printed while it read the record (its refusal of a
    // record of too many fields), to go to standard output before the
    // record is handled.
    std::string console;

    bool EndsFeed() const { return read_rc == CSVParser::NO_MORE_DOCUMENT; }
    std::size_t Bytes() const;
    void ReleaseRoom();
};

// One document of an XML document group as the reading side cut it from
// the file's lines, or the end of the reading (see the document-group
// processor of the XML bulk load).
// A document comes in two: its start line, as soon as it is read (the pass
// takes the document's table then, before the reading of the document goes
// on), and its end with the text between.
struct FedGroupDocument {
    // A document's start line was read.
    bool document = false;
    std::string start;
    // A document's end line was read: the text after the start line, and
    // why the document cannot be read whole (empty: it can).
    bool ended = false;
    std::string text;
    std::string cut;
    // The text's sections, when it can be read whole.
    DocumentBody body;
    // After that (or alone): 0 the reading goes on; 1 the group or the
    // file ended; -1 the reading failed, `console` saying why.
    int end = 0;
    std::string console;

    bool EndsFeed() const { return end != 0; }
    std::size_t Bytes() const { return start.size() + text.size(); }
    void ReleaseRoom();
};

// The read-ahead of one file's documents. `Item` is what one read gives:
// EndsFeed() is true for the read that ends the file (nothing is read or
// handed out after it), Bytes() its size for the batch limit, and
// ReleaseRoom() gives back the room of a large one before its place is
// used again. Built for the three items above (loader/document_feed.cpp).
template <class Item>
class ReadAheadFeed {
public:
    // Starts reading: `read` fills one item with the next document, in the
    // reading thread.
    explicit ReadAheadFeed(std::function<void(Item&)> read);
    // Stops the reading thread (the documents not handed out are dropped).
    ~ReadAheadFeed();
    ReadAheadFeed(const ReadAheadFeed&) = delete;
    ReadAheadFeed& operator=(const ReadAheadFeed&) = delete;

    // The next document; it stays valid, and the caller may change it,
    // until the next call. Not called again after a document that ends the
    // file.
    Item& Next();

private:
    struct Batch {
        std::vector<Item> docs;
        std::size_t used = 0;
    };

    void run();

    const std::function<void(Item&)> m_read;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full, m_spare;
    bool m_stopping = false;
    // The loading thread waits for a batch.
    std::atomic<bool> m_waiting{false};
    // The batch being handed out and its next document.
    std::unique_ptr<Batch> m_current;
    std::size_t m_at = 0;
    // Without a thread: the one document, read at each Next.
    Item m_inline;
    bool m_threaded = false;
    std::thread m_thread;
};

// The documents of `parser`'s open file: cut at `doc`'s border string,
// converted from `encoding`, split by `doc`'s tags.
class DocumentFeed : public ReadAheadFeed<FedDocument> {
public:
    DocumentFeed(TextParser& parser, const doc_struct_t& doc, const std::string& encoding);
};

// The records of `parser`'s open file, converted from `encoding` and made
// into documents by `columns`; the line count starts at 1 with the file.
class RecordFeed : public ReadAheadFeed<FedRecord> {
public:
    RecordFeed(CSVParser& parser, const csv_struct_t& columns, const std::string& encoding);
};
