// The read-ahead of a tagged-text load (see loader/document_feed.h).
#include "loader/document_feed.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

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

bool ends_file(int rc) { return rc == TextParser::NO_MORE_DOCUMENT || rc == TextParser::BORDER_STRING_NOT_FOUND; }

void release_large(FedDocument& d) {
    if (d.document.capacity() > kKeptRoom) std::string().swap(d.document);
    std::size_t room = 0;
    for (const section_t& s : d.sections) room += s.secVal.capacity();
    if (room > kKeptRoom) std::vector<section_t>().swap(d.sections);
}

}  // namespace

DocumentFeed::DocumentFeed(TextParser& parser, const doc_struct_t& doc, const std::string& encoding)
    : m_parser(parser), m_doc(doc), m_encoding(encoding) {
    for (int i = 0; i < kBatches; ++i) m_spare.push_back(std::make_unique<Batch>());
    // The thread is born with every signal blocked, so that the interrupt
    // still reaches the loading thread alone.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        m_thread = std::thread([this] { run(); });
        m_threaded = true;
    } catch (const std::system_error&) {
        m_threaded = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

DocumentFeed::~DocumentFeed() {
    if (!m_threaded) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DocumentFeed::read(FedDocument& d) {
    d.sections.clear();
    d.err_log.clear();
    d.split_rc = 0;
    d.read_rc = m_parser.GetNextDocument(d.document, m_doc.border_string, m_encoding, "UTF-8");
    if (d.read_rc == 0) d.split_rc = m_parser.SplitIntoSections(d.document, m_doc, d.sections, d.err_log);
}

void DocumentFeed::run() {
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
        while (!last && b->used < kBatchDocuments && bytes < kBatchBytes) {
            if (b->docs.size() == b->used) b->docs.emplace_back();
            FedDocument& d = b->docs[b->used++];
            release_large(d);
            read(d);
            bytes += d.document.size();
            last = ends_file(d.read_rc);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_full.push_back(std::move(b));
        }
        m_changed.notify_all();
        if (last) return;
    }
}

FedDocument& DocumentFeed::Next() {
    if (!m_threaded) {
        release_large(m_inline);
        read(m_inline);
        return m_inline;
    }
    if (!m_current || m_at == m_current->used) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_current) {
            m_spare.push_back(std::move(m_current));
            m_changed.notify_all();
        }
        m_changed.wait(lock, [this] { return !m_full.empty(); });
        m_current = std::move(m_full.front());
        m_full.pop_front();
        m_at = 0;
    }
    return m_current->docs[m_at++];
}
