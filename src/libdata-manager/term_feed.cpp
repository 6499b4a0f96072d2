// The extraction ahead of a bulk section pass (see dm/term_feed.h).
#include "dm/term_feed.h"

#include <sys/mman.h>

#include <algorithm>

#include "dm/term_extraction.h"
#include "share/signal_free_thread.h"
#include "dm_test_seam.h"

bool dm_test_seam::term_feed_inline = false;

namespace {

constexpr int kMakeMapError = -5301;

// A batch ends at whichever comes first. Batches this small keep the term
// records the pass reads back still in the caches the extraction wrote
// them through.
constexpr std::size_t kBatchDocuments = 64;
constexpr std::size_t kBatchBytes = 16u << 10;
constexpr int kBatches = 3;
// A document is extracted behind the ones before it in its batch's area
// with the rest of the area as its room; when its records come this near
// that room they may have been cut short by it, and the document is
// extracted again at the start of an area of its own, with the full room
// an extraction has in the process-wide array.
constexpr std::size_t kRoomMargin = 4096;
// The pages of an area written past this many records go back to the
// system when its batch is used again: the memory kept stays near what a
// batch of ordinary documents needs, whatever the largest document.
constexpr std::size_t kKeptRecords = 1u << 16;

}  // namespace

TermFeed::Area::~Area() { IDX_FreePostInfo(terms, IDX_MAX_TERMS); }

TermFeed::TermFeed(unsigned char code, const STRUCT_OPTION_IDX& option) : m_code(code), m_option(option) {
    if (dm_test_seam::term_feed_inline) return;
    for (int i = 0; i < kBatches; ++i) {
        auto b = std::make_unique<Batch>();
        auto a = std::make_unique<Area>();
        a->terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
        if (a->terms == nullptr) {
            m_spare.clear();
            return;
        }
        b->areas.push_back(std::move(a));
        m_spare.push_back(std::move(b));
    }
    // The interrupt still reaches the pass's thread alone.
    m_threaded = StartSignalFreeThread(m_thread, [this] { run(); });
    if (!m_threaded) m_spare.clear();
}

TermFeed::~TermFeed() {
    if (!m_threaded) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool TermFeed::Room() const {
    if (!m_threaded) return !Pending();
    if (m_filling || (m_current && m_at == m_current->used)) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_spare.empty();
}

FedTerms& TermFeed::Slot() {
    FedTerms* d = &m_inline;
    if (m_threaded) {
        if (!m_filling) {
            if (m_current && m_at == m_current->used) {
                m_filling = std::move(m_current);
            } else {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_filling = std::move(m_spare.front());
                m_spare.pop_front();
            }
            m_filling->used = 0;
            m_filling->bytes = 0;
        }
        Batch& b = *m_filling;
        if (b.docs.size() == b.used) b.docs.emplace_back();
        d = &b.docs[b.used];
    }
    d->did = 0;
    d->rc = 0;
    d->empty = false;
    d->text.clear();
    d->terms = nullptr;
    d->n = 0;
    return *d;
}

void TermFeed::Put() {
    ++m_put;
    if (!m_threaded) return;
    Batch& b = *m_filling;
    b.bytes += b.docs[b.used].text.size();
    if (++b.used < kBatchDocuments && b.bytes < kBatchBytes) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queued.push_back(std::move(m_filling));
    }
    m_changed.notify_all();
}

const FedTerms& TermFeed::Next() {
    ++m_taken;
    if (!m_threaded) {
        FedTerms& d = m_inline;
        if (d.rc == 0 && !d.empty) {
            d.terms = dm_term_array();
            if (d.terms == nullptr)
                d.rc = kMakeMapError;
            else
                d.n = ExtractTermsInto(d.text, m_code, m_option, dm_term_array(), IDX_MAX_TERMS);
        }
        return d;
    }
    if (!m_current || m_at == m_current->used) {
        bool sent = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_current) m_spare.push_back(std::move(m_current));
            // The documents put since the last full batch go now: nothing
            // else is left to wait for.
            if (m_done.empty() && m_filling && m_filling->used > 0) {
                m_queued.push_back(std::move(m_filling));
                sent = true;
            }
        }
        if (sent) m_changed.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_done.empty(); });
        m_current = std::move(m_done.front());
        m_done.pop_front();
        m_at = 0;
    }
    return m_current->docs[m_at++];
}

void TermFeed::extract(Batch& b) {
    b.areas.resize(1);
    Area* area = b.areas.front().get();
    if (area->touched > kKeptRecords) {
        ::madvise(area->terms + kKeptRecords, (area->touched - kKeptRecords) * sizeof(POSTINFO), MADV_DONTNEED);
        area->touched = kKeptRecords;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < b.used && !m_stopping; ++i) {
        FedTerms& d = b.docs[i];
        if (d.rc != 0 || d.empty) continue;
        for (;;) {
            const std::size_t room = static_cast<std::size_t>(IDX_MAX_TERMS) - at;
            const int n = ExtractTermsInto(d.text, m_code, m_option, area->terms + at, static_cast<int>(room));
            if (at > 0 && static_cast<std::size_t>(n) + kRoomMargin >= room) {
                auto fresh = std::make_unique<Area>();
                fresh->terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
                if (fresh->terms == nullptr) {
                    d.rc = kMakeMapError;
                    break;
                }
                area = fresh.get();
                b.areas.push_back(std::move(fresh));
                at = 0;
                continue;
            }
            d.terms = area->terms + at;
            d.n = n;
            at += static_cast<std::size_t>(n);
            area->touched = std::max(area->touched, at);
            break;
        }
    }
}

void TermFeed::run() {
    for (;;) {
        std::unique_ptr<Batch> b;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_queued.empty(); });
            if (m_stopping) return;
            b = std::move(m_queued.front());
            m_queued.pop_front();
        }
        extract(*b);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.push_back(std::move(b));
        }
        m_changed.notify_all();
    }
}
