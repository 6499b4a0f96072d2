// The read-ahead of the tagged-text, CSV and XML document-group loads (see
// loader/document_feed.h).
#include "loader/document_feed.h"

#include <utility>

#include "share/signal_free_thread.h"

namespace {

// A batch ends at whichever comes first. Two batches are in flight: one
// being loaded while the other is read.
constexpr std::size_t kBatchDocuments = 256;
constexpr std::size_t kBatchBytes = 256u << 10;
constexpr int kBatches = 2;
// A document's room is kept for the next one read into its place, unless
// it grew beyond this: the room kept in the batches' places stays near the
// bytes they hold, whatever the largest documents of the file.
constexpr std::size_t kKeptRoom = 4u << 10;

template <class T>
void release_if_large(std::vector<T>& v, std::size_t room) {
    if (room > kKeptRoom) std::vector<T>().swap(v);
}

std::size_t sections_room(const std::vector<section_t>& sections) {
    std::size_t room = 0;
    for (const section_t& s : sections) room += s.secVal.capacity();
    return room;
}

}  // namespace

bool FedDocument::EndsFeed() const {
    return read_rc == TextParser::NO_MORE_DOCUMENT || read_rc == TextParser::BORDER_STRING_NOT_FOUND;
}

void FedDocument::ReleaseRoom() {
    if (document.capacity() > kKeptRoom) std::string().swap(document);
    release_if_large(sections, sections_room(sections));
}

std::size_t FedRecord::Bytes() const {
    std::size_t bytes = console.size();
    for (const std::string& f : fields) bytes += f.size();
    return bytes;
}

void FedRecord::ReleaseRoom() {
    std::size_t room = 0;
    for (const std::string& f : fields) room += f.capacity();
    release_if_large(fields, room);
    release_if_large(sections, sections_room(sections));
    if (console.capacity() > kKeptRoom) std::string().swap(console);
}

void FedGroupDocument::ReleaseRoom() {
    if (start.capacity() > kKeptRoom) std::string().swap(start);
    if (text.capacity() > kKeptRoom) {
        std::string().swap(text);
        body = DocumentBody();
    }
    if (console.capacity() > kKeptRoom) std::string().swap(console);
}

template <class Item>
ReadAheadFeed<Item>::ReadAheadFeed(std::function<void(Item&)> read) : m_read(std::move(read)) {
    for (int i = 0; i < kBatches; ++i) m_spare.push_back(std::make_unique<Batch>());
    // The interrupt still reaches the loading thread alone.
    m_threaded = StartSignalFreeThread(m_thread, [this] { run(); });
}

template <class Item>
ReadAheadFeed<Item>::~ReadAheadFeed() {
    if (!m_threaded) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

template <class Item>
void ReadAheadFeed<Item>::run() {
    for (;;) {
        std::unique_ptr<Batch> b;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_spare.empty(); });
            if (m_stopping) return;
            b = std::move(m_spare.front());
            m_spare.pop_front();
        }
        b->used = 0;
        std::size_t bytes = 0;
        bool last = false;
        // A batch also goes as soon as the loading thread waits for one, so
        // that a document read is never held back while the next one is
        // still to come (a file fed slowly, through a pipe).
        while (!last && b->used < kBatchDocuments && bytes < kBatchBytes &&
               !(b->used > 0 && m_waiting.load(std::memory_order_relaxed))) {
            if (b->docs.size() == b->used) b->docs.emplace_back();
            Item& d = b->docs[b->used++];
            d.ReleaseRoom();
            m_read(d);
            bytes += d.Bytes();
            last = d.EndsFeed();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_full.push_back(std::move(b));
            // The wait is answered: until the loading thread wakes, the
            // flag must not cut the next batch short too.
            m_waiting.store(false, std::memory_order_relaxed);
        }
        m_changed.notify_all();
        if (last) return;
    }
}

template <class Item>
Item& ReadAheadFeed<Item>::Next() {
    if (!m_threaded) {
        m_inline.ReleaseRoom();
        m_read(m_inline);
        return m_inline;
    }
    if (!m_current || m_at == m_current->used) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_current) {
            m_spare.push_back(std::move(m_current));
            m_changed.notify_all();
        }
        if (m_full.empty()) {
            m_waiting.store(true, std::memory_order_relaxed);
            m_changed.wait(lock, [this] { return !m_full.empty(); });
        }
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_at = 0;
    }
    return m_current->docs[m_at++];
}

template class ReadAheadFeed<FedDocument>;
template class ReadAheadFeed<FedRecord>;
template class ReadAheadFeed<FedGroupDocument>;

DocumentFeed::DocumentFeed(TextParser& parser, const doc_struct_t& doc, const std::string& encoding)
    : ReadAheadFeed<FedDocument>([&parser, &doc, encoding](FedDocument& d) {
          d.sections.clear();
          d.err_log.clear();
          d.split_rc = 0;
          d.read_rc = parser.GetNextDocument(d.document, doc.border_string, encoding, "UTF-8");
          if (d.read_rc == 0) d.split_rc = parser.SplitIntoSections(d.document, doc, d.sections, d.err_log);
      }) {}

RecordFeed::RecordFeed(CSVParser& parser, const csv_struct_t& columns, const std::string& encoding)
    : ReadAheadFeed<FedRecord>([&parser, &columns, encoding, line_count = 1u](FedRecord& r) mutable {
          r.console.clear();
          r.sections.clear();
          parser.PrintTo(&r.console);
          r.read_rc = parser.GetNextDocument(r.fields, line_count, columns, encoding, "UTF-8");
          parser.PrintTo(nullptr);
          if (r.read_rc == 0) parser.MakeSections(r.fields, columns, r.sections);
      }) {}
