// The posting-list operations of the boolean models.
#include "varivuz/RedoOperation.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "share/quarvel_error.h"
#include "share/diagnostics.h"

namespace {

const std::string kRule(46, '-');

// The message is the one for -2906 whatever the detail says. The line is passed in so that the
// report points at the caller.
void frame(int line, const std::string& detail) {
    DiagText(DiagStream::Out) << kRule << '\n'
              << "Warnning:" << __FILE__ << ":" << line << '\n'
              << "msg:" << QuarvelError::GetErrorMsg(-2906) << '\n'
              << "report of detail:" << detail << '\n'
              << kRule << '\n';
}

// The nothrow form returns null when memory runs out, which the callers turn into -2907. The extra
// byte keeps the request above zero for an empty list.
char* allocate(std::uint64_t records, unsigned width) { return new (std::nothrow) char[records * width + 1]; }

// A cursor over one input posting list.
struct Cursor {
    // Held by reference: the list and its buffers must outlive the cursor.
    const REDOPostInfo_t& p;
    bool weighted;
    std::uint32_t index = 0;  // record index of the current record
    unsigned pos = 0;         // byte position of the next record
    std::uint64_t loc = 0;    // location index of the current record
    unsigned did = 0, tf = 0, stf = 0;
    double w = 0.0;

    // The first record is read at once, so did, tf and the rest are valid right after construction
    // unless the list is empty.
    Cursor(const REDOPostInfo_t& post, bool weightedRecords) : p(post), weighted(weightedRecords) { read(); }
    bool done() const { return index >= p.m_totalDF; }
    // Past the last record nothing is read and the fields keep their old values, so done() has to
    // be asked before they are used.
    void read() {
        if (done()) return;
        // Reading moves a copy, and pos itself stays at the start of the current record until
        // next() or seek() moves it.
        unsigned at = pos;
        if (weighted)
            RedoPostRecord::ReadPostRecord(p.m_postInfo, at, did, w, tf, stf);
        else
            RedoPostRecord::ReadPostRecord(p.m_postInfo, at, did, tf, stf);
    }
    void next() {
        pos += width();
        // This must come before read() replaces tf. With frequencies 3 and 2 the location index
        // goes 0, 3, 5.
        loc += tf;
        ++index;
        read();
    }
    unsigned width() const { return weighted ? RedoPostRecord::WeightedRankRecordSize : RedoPostRecord::RankRecordSize; }
    // What a run of next() calls while the id is below `target` does, in
    // one tight pass over the records passed that only adds their
    // frequencies to the location index.
    void seek(unsigned target) {
        // A cursor already at or past the target stays where it is; seeking never goes back.
        if (done() || did >= target) return;
        // The frequency follows the 4-byte id directly in a rank record, and comes after the
        // 8-byte weight as well in a weighted one, hence byte 4 or 12.
        const unsigned w = width(), tfAt = weighted ? 12 : 4;
        const std::uint32_t n = p.m_totalDF;
        const char* b = p.m_postInfo + std::size_t(index) * w;
        std::uint64_t passed = 0;
        std::uint32_t k = index;
        for (; k < n; ++k, b += w) {
            unsigned id, f;
            // Copied out with memcpy because records are packed in a char buffer and need not be
            // aligned for an unsigned.
            std::memcpy(&id, b, sizeof id);
            // Relies on ascending ids. With ids 2, 5, 9 and target 6 the records 2 and 5 are
            // passed, their frequencies are added up, and the cursor stops on 9.
            if (id >= target) break;
            std::memcpy(&f, b + tfAt, sizeof f);
            passed += f;
        }
        loc += passed;
        // When no id reaches the target, k equals n here, so done() becomes true and the read()
        // below does nothing.
        index = k;
        pos = static_cast<unsigned>(std::size_t(k) * w);
        read();
    }
    // The current record's positions lie inside the location list.
    bool positionsInside() const { return p.m_locInfo != nullptr && loc + tf <= p.m_totalTF; }
    // The location index counts positions, so it is scaled by the record size to give the byte
    // offset that the record readers take.
    unsigned locByte() const { return static_cast<unsigned>(loc * RedoPostRecord::LocationRecordSize); }
};

// The output of one table, sized once.
struct Writer {
    bool weighted;
    // When false, no location buffer is allocated and copyPositions() succeeds without doing
    // anything.
    bool positions;
    // Owned here until finish() releases it, so an operation that returns early with an error
    // frees its unfinished output.
    std::unique_ptr<char[]> rank;
    std::unique_ptr<char[]> locs;
    unsigned pos = 0;
    unsigned lpos = 0;
    std::uint64_t locCap = 0;  // bytes
    std::uint32_t records = 0;
    std::uint32_t locCount = 0;

    Writer(bool weightedRecords, bool keepPositions) : weighted(weightedRecords), positions(keepPositions) {}
    // Has to succeed before the first record is written. The capacities are counts of records and
    // of positions, not bytes.
    bool allocate(std::uint64_t recordCap, std::uint64_t locationCap) {
        rank.reset(
            ::allocate(recordCap, weighted ? RedoPostRecord::WeightedRankRecordSize : RedoPostRecord::RankRecordSize));
        if (!rank) return false;
        if (positions) {
            locs.reset(::allocate(locationCap, RedoPostRecord::LocationRecordSize));
            if (!locs) return false;
            locCap = locationCap * RedoPostRecord::LocationRecordSize;
        }
        return true;
    }
    // Does not check for room: the record capacity given to allocate() must cover the largest
    // result the operation can produce.
    void record(unsigned did, double w, unsigned tf, unsigned stf) {
        char* b = rank.get();
        if (weighted)
            RedoPostRecord::WritePostRecord(b, pos, did, w, tf, stf);
        else
            RedoPostRecord::WritePostRecord(b, pos, did, tf, stf);
        ++records;
    }
    // True when k more positions fit behind those already written.
    bool fits(std::uint64_t k) const { return lpos + RedoPostRecord::LocationRecordSize * k <= locCap; }
    // Copies the current record's positions of a cursor; false when they
    // do not fit or do not lie in the input's location list.
    bool copyPositions(const Cursor& c) {
        if (!positions) return true;
        // Both checks come before the write, so a refusal leaves the location buffer as it was.
        if (!c.positionsInside() || !fits(c.tf)) return false;
        char* b = locs.get();
        RedoPostRecord::WritePostRecord(b, lpos, c.p.m_locInfo, c.locByte(), c.tf);
        locCount += c.tf;
        return true;
    }
    // The cursor's current record as it is, with its positions.
    bool copy(const Cursor& c) {
        // The rank record is written before its positions are checked, so after a false return the
        // output is incomplete and callers give it up.
        record(c.did, c.w, c.tf, c.stf);
        return copyPositions(c);
    }
    // Hands both buffers over to the output record, which from then on has to be released with
    // releaseBuffers(). The writer is spent afterwards.
    void finish(REDOPostInfo_t& out, std::int16_t tid) {
        out = REDOPostInfo_t();
        out.m_TID = tid;
        out.m_totalDF = records;
        out.m_totalTF = positions ? locCount : 0;
        out.m_postInfo = rank.release();
        out.m_locInfo = positions ? locs.release() : nullptr;
    }
};

// Walks two lists in id order until one ends: left() for a document only
// the left list holds, right() for one only in the right list, both() for
// one in both, each on the cursors' current records. The first non-zero
// code ends the walk.
template <class L, class R, class B>
int merge(Cursor& l, Cursor& r, L left, R right, B both) {
    // Both lists must be in ascending id order. When one ends, the rest of the other is left
    // unread, and OR and NOT copy it themselves.
    while (!l.done() && !r.done()) {
        int rc;
        if (l.did < r.did) {
            // The callback runs before the cursor moves, since it reads the cursor's current
            // record.
            rc = left();
            l.next();
        } else if (r.did < l.did) {
            rc = right();
            r.next();
        } else {
            rc = both();
            l.next();
            r.next();
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// f() for each document in both lists, as merge() finds them; a cursor
// behind the other seeks its id instead of stepping to it.
template <class F>
int common(Cursor& l, Cursor& r, F f) {
    while (!l.done() && !r.done()) {
        if (l.did < r.did) {
            // After a seek the cursor stands on the target or beyond it, and in the latter case
            // the other cursor seeks in turn. Long stretches without a match are thus passed
            // without decoding full records.
            l.seek(r.did);
        } else if (r.did < l.did) {
            r.seek(l.did);
        } else {
            int rc = f();
            l.next();
            r.next();
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// One posting record as an OR walk reads it.
struct Rec {
    // The order of the members matters: orRecords() fills a Rec by position, with the weight last.
    unsigned did, tf, stf;
    double w;
};

// Readers of one input list's records: weighted rank records as they
// stand, rank records (weight 0, ranking type 0), and rank records weighed
// as they are read, with the weight the one-operand weighting gives them.
template <bool Weighted>
struct ListIn {
    // The bytes to step per record. It is a compile-time constant, so the record layout costs no
    // test inside the loops.
    static constexpr unsigned W =
        Weighted ? RedoPostRecord::WeightedRankRecordSize : RedoPostRecord::RankRecordSize;
    Rec operator()(const char* p) const {
        Rec r{0, 0, 0, 0.0};
        unsigned at = 0;
        if constexpr (Weighted)
            RedoPostRecord::ReadPostRecord(p, at, r.did, r.w, r.tf, r.stf);
        else
            RedoPostRecord::ReadPostRecord(p, at, r.did, r.tf, r.stf);
        return r;
    }
};
using WeightedIn = ListIn<true>;
using RankIn = ListIn<false>;
// Lets OR weigh its operands while merging them, without first building a weighted copy of each
// list.
struct WeighingIn : RankIn {
    double idf;
    int mode;
    WeighingIn(double termIdf, int normalisation) : idf(termIdf), mode(normalisation) {}
    Rec operator()(const char* p) const {
        Rec r = RankIn::operator()(p);
        // The weight is computed from this record's own frequencies before any merging, so a
        // document in both lists gets the sum of two separate weights.
        r.w = RedoOperation::OperandWeight(mode, r.tf, idf, r.stf);
        return r;
    }
};

template <bool Weighted>
void put(char*& o, const Rec& r) {
    unsigned at = 0;
    if constexpr (Weighted)
        RedoPostRecord::WritePostRecord(o, at, r.did, r.w, r.tf, r.stf);
    else
        RedoPostRecord::WritePostRecord(o, at, r.did, r.tf, r.stf);
    // The write has moved at by the size of the record, which takes o to the next free byte.
    o += at;
}

// The OR of two lists without positions, written to `out` (room for both
// lists) as weighted rank records or rank records: a record of one list
// only as it reads, one of both with the weights and frequencies added and
// the right list's section term count. The number of records written.
template <bool Weighted, class A, class B>
std::uint32_t orRecords(const REDOPostInfo_t& L, A readL, const REDOPostInfo_t& R, B readR, char* out) {
    const char* a = L.m_postInfo;
    const char* b = R.m_postInfo;
    // The ends are worked out with each reader's own record size, because the two lists may have
    // different layouts.
    const char* const aEnd = a + std::size_t(L.m_totalDF) * A::W;
    const char* const bEnd = b + std::size_t(R.m_totalDF) * B::W;
    char* o = out;
    std::uint32_t records = 0;
    // With an empty list there is no first record to read, and the loops at the end copy the other
    // list alone.
    if (a != aEnd && b != bEnd) {
        Rec x = readL(a), y = readR(b);
        for (;;) {
            ++records;
            if (x.did < y.did) {
                put<Weighted>(o, x);
                // Leaving here keeps y unwritten but b still points at its record, so the loop
                // over b below reads it again and writes it.
                if ((a += A::W) == aEnd) break;
                x = readL(a);
            } else if (y.did < x.did) {
                put<Weighted>(o, y);
                if ((b += B::W) == bEnd) break;
                y = readR(b);
            } else {
                // For a document with frequency 2 and weight 0.5 on the left, 3 and 1.0 on the
                // right, this writes frequency 5 and weight 1.5.
                put<Weighted>(o, Rec{x.did, x.tf + y.tf, y.stf, x.w + y.w});
                a += A::W;
                b += B::W;
                // Checked before either read, since a finished list has no record left to decode.
                if (a == aEnd || b == bEnd) break;
                x = readL(a);
                y = readR(b);
            }
        }
    }
    // At most one of these two loops has work after a merge. For ids 1, 4 and 4, 6 the merge
    // writes 1 and 4, the second loop adds 6, and the count is 3.
    for (; a != aEnd; a += A::W, ++records) put<Weighted>(o, readL(a));
    for (; b != bEnd; b += B::W, ++records) put<Weighted>(o, readR(b));
    return records;
}

// Both figures are bytes: the size of the location buffer and the offset reached when the copy was
// refused.
std::string capacityDetail(const Writer& w) {
    return "real location size:" + std::to_string(w.locCap) + " too large location size:" + std::to_string(w.lpos);
}

}  // namespace

namespace {

// A list narrowed to the documents of another: its writer, sized for the
// shorter of the two lists, and the copy of one kept record.
struct Narrowed {
    // The list being narrowed stays intact and readable until replace(), because the cursors walk
    // its buffers while the writer fills new ones.
    REDOPostInfo_t& list;
    Writer w;
    // The writer makes unweighted rank records, so the list must hold that layout too. Positions
    // are kept when the list has any.
    Narrowed(REDOPostInfo_t& P, std::uint32_t otherDF) : list(P), w(false, P.m_locInfo != nullptr) {
        // Common documents cannot outnumber the shorter list: 1000 records against 10 need room
        // for 10. Their positions may still be nearly all of the list's, so that buffer takes the
        // full total.
        ok = w.allocate(std::min(P.m_totalDF, otherDF), w.positions ? P.m_totalTF : 0);
    }
    // False when a buffer could not be allocated; the callers test it before walking.
    bool ok = false;
    // Positions past the list's end are refused as the list operations
    // refuse them.
    int keep(const Cursor& c) {
        if (w.positions && !c.positionsInside()) return -2906;
        return w.copy(c) ? 0 : -2906;
    }
    // The kept records take the place of the list's, its other fields stay.
    void replace() {
        // These fields are saved first because finish() overwrites the whole record with a fresh
        // one.
        const std::int16_t tid = list.m_TID;
        const std::int16_t type = list.m_postingType;
        const std::uint32_t unpruned = list.m_unpruningTotalDF;
        std::vector<std::uint32_t> dids = std::move(list.m_didList);
        // The old buffers are released before finish() replaces the pointers to them, after which
        // they could no longer be reached.
        list.releaseBuffers();
        w.finish(list, tid);
        list.m_postingType = type;
        list.m_unpruningTotalDF = unpruned;
        list.m_didList = std::move(dids);
    }
};

}  // namespace

// Narrows P in place to the documents it shares with O, from which nothing but the ids is used;
// oWeighted tells how O's records are laid out. On any error P is unchanged.
int RedoOperation::KeepCommon(REDOPostInfo_t& P, const REDOPostInfo_t& O, bool oWeighted) {
    Narrowed n(P, O.m_totalDF);
    if (!n.ok) return -2907;
    Cursor p(P, false), o(O, oWeighted);
    int rc = common(p, o, [&]() { return n.keep(p); });
    if (rc != 0) return rc;
    n.replace();
    return 0;
}

// Narrows both lists to their common documents in a single walk.
int RedoOperation::KeepCommonBoth(REDOPostInfo_t& P, REDOPostInfo_t& Q) {
    Narrowed np(P, Q.m_totalDF), nq(Q, P.m_totalDF);
    if (!np.ok || !nq.ok) return -2907;
    Cursor p(P, false), q(Q, false);
    int rc = common(p, q, [&]() {
        const int kept = np.keep(p);
        // The first refusal ends the walk, so Q's record is not copied when P's was refused.
        return kept != 0 ? kept : nq.keep(q);
    });
    if (rc != 0) return rc;
    // Neither list is replaced until the walk has succeeded for both, so a failure cannot leave
    // one narrowed and the other not.
    np.replace();
    nq.replace();
    return 0;
}

namespace {

// The frame of every list operation: f(L, R, out) makes the output record
// of each table's pair of records, in table order.
template <class F>
int eachTable(unsigned tableSize, const REDOPostInfoList_t& oneTerm, const REDOPostInfoList_t& anotherTerm,
              REDOPostInfoList_t& postInfoList, F f) {
    // Both operands need exactly one entry per table, in the same order. Zero tables are refused
    // too, because empty operands are.
    if (oneTerm.empty() || anotherTerm.empty() || tableSize != oneTerm.size() || tableSize != anotherTerm.size()) {
        frame(__LINE__, "operands hold " + std::to_string(oneTerm.size()) + " and " +
                            std::to_string(anotherTerm.size()) + " tables, " + std::to_string(tableSize) + " expected");
        return -2906;
    }
    // Only the entries are dropped here. Buffers that an earlier result still holds have to be
    // released by the caller beforehand.
    postInfoList.clear();
    for (unsigned t = 0; t < tableSize; ++t) {
        const REDOPostInfo_t& L = oneTerm[t];
        const REDOPostInfo_t& R = anotherTerm[t];
        // Document ids mean something only within one table, so lists of different tables are not
        // combined.
        if (L.m_TID != R.m_TID) {
            DiagText(DiagStream::Out) << "WARNING : it's differnet TID\n";
            return -2104;
        }
        REDOPostInfo_t out;
        int rc = f(L, R, out);
        // The outputs of the tables before the failing one stay in postInfoList, and the caller
        // has to release them.
        if (rc != 0) return rc;
        postInfoList.push_back(out);
    }
    return 0;
}

}  // namespace

// Combines two operands table by table. A ranking type other than 0 means that both operands and
// the result hold weighted records.
int RedoOperation::Operation(const unsigned& tableSize, const int& operation, const int& distance,
                             const REDOPostInfoList_t& oneTerm, const REDOPostInfoList_t& anotherTerm,
                             REDOPostInfoList_t& postInfoList, const short& sRankingType, const bool& bLocInfo) {
    return eachTable(tableSize, oneTerm, anotherTerm, postInfoList,
                     [&](const REDOPostInfo_t& L, const REDOPostInfo_t& R, REDOPostInfo_t& out) {
                         return tableOperation(operation, distance, L, R, out, sRankingType, bLocInfo);
                     });
}

// OR without positions for operands that may not be weighted yet. A non-null idf marks an operand
// of plain rank records to be weighed while read; a null one marks an operand already weighted.
int RedoOperation::OrWeighing(const unsigned& tableSize, const REDOPostInfoList_t& oneTerm, const double* oneIdf,
                              const REDOPostInfoList_t& anotherTerm, const double* anotherIdf,
                              REDOPostInfoList_t& postInfoList) {
    const int mode = NormalizationMode();
    // The 0.0 for a null idf has no effect, as the branches below then pick the reader of weighted
    // records for that operand.
    const WeighingIn weighL(oneIdf ? *oneIdf : 0.0, mode), weighR(anotherIdf ? *anotherIdf : 0.0, mode);
    return eachTable(tableSize, oneTerm, anotherTerm, postInfoList,
                     [&](const REDOPostInfo_t& L, const REDOPostInfo_t& R, REDOPostInfo_t& out) {
                         out = REDOPostInfo_t();
                         out.m_TID = L.m_TID;
                         if (L.m_totalDF == 0 && R.m_totalDF == 0) return 0;
                         Writer w(true, false);
                         // Widened to 64 bits before adding, so that the sum of two 32-bit counts
                         // cannot wrap.
                         if (!w.allocate(std::uint64_t(L.m_totalDF) + R.m_totalDF, 0)) return -2907;
                         char* o = w.rank.get();
                         // The reader types are template arguments, so the choice is made once per
                         // table and not once per record.
                         if (oneIdf && anotherIdf)
                             w.records = orRecords<true>(L, weighL, R, weighR, o);
                         else if (oneIdf)
                             w.records = orRecords<true>(L, weighL, R, WeightedIn(), o);
                         else if (anotherIdf)
                             w.records = orRecords<true>(L, WeightedIn(), R, weighR, o);
                         else
                             w.records = orRecords<true>(L, WeightedIn(), R, WeightedIn(), o);
                         w.finish(out, L.m_TID);
                         return 0;
                     });
}

// Works on one table. Each case first settles empty operands, then sizes the writer for its
// largest possible result, and fills out by finish() once the walk has succeeded.
int RedoOperation::tableOperation(int operation, int distance, const REDOPostInfo_t& L, const REDOPostInfo_t& R,
                                  REDOPostInfo_t& out, short rankingType, bool bLocInfo) {
    const bool weighted = rankingType != 0;
    const std::int16_t tid = L.m_TID;
    // A table without hits still gives a record with its table id, which keeps the result lined up
    // with the operands.
    auto empty = [&]() {
        out = REDOPostInfo_t();
        out.m_TID = tid;
        return 0;
    };
    const bool lEmpty = L.m_totalDF == 0, rEmpty = R.m_totalDF == 0;
    const bool positions = bLocInfo;
    Writer w(weighted, positions);

    // The cursor's record as it is; -2906 when it does not fit.
    auto copyOne = [&](const Cursor& c) { return w.copy(c) ? 0 : -2906; };
    // One document of both lists: weights and frequencies added, the
    // positions of both; -2906 when they do not fit.
    auto sum = [&](const Cursor& a, const Cursor& b) {
        // The weights add up to 0 in unweighted mode, where the cursors never set them. The
        // section term count is taken from the right operand.
        w.record(a.did, a.w + b.w, a.tf + b.tf, b.stf);
        // Left positions go before right ones and are not sorted together by place in the
        // document.
        return w.copyPositions(a) && w.copyPositions(b) ? 0 : -2906;
    };
    // Copies what remains of a list from the cursor on.
    auto copyRest = [&](Cursor& c) -> bool {
        // Goes on from the cursor's current record, so after a merge it copies just the part the
        // walk did not reach.
        for (; !c.done(); c.next())
            if (!w.copy(c)) return false;
        return true;
    };
    // The result is a separate copy with its own buffers, so the operand can be released
    // independently of it.
    auto copyList = [&](const REDOPostInfo_t& P) -> int {
        if (!w.allocate(P.m_totalDF, P.m_totalTF)) return -2907;
        Cursor c(P, weighted);
        if (!copyRest(c)) {
            frame(__LINE__, capacityDetail(w));
            return -2906;
        }
        w.finish(out, tid);
        return 0;
    };

    switch (operation) {
        case OP_AND: {
            if (lEmpty || rEmpty) {
                // In user weight mode an empty right operand raises nothing and the left list is
                // still returned whole. An empty left operand gives an empty result in both modes.
                if (lEmpty || !(m_userSimWeightMode && weighted)) return empty();
            }
            if (m_userSimWeightMode && weighted) {
                // The left operand keeps all its documents; those also in the
                // right operand are raised by the user weight.
                int rc = copyList(L);
                if (rc != 0) return rc;
                // The walk reads L and not the copy in out, so each raised weight starts from the
                // original one.
                Cursor l(L, true), r(R, true);
                common(l, r, [&]() {
                    // The index in L is valid for out as well, because copyList() copied the
                    // records one for one in the same order.
                    WriteAtPostRecord(out.m_postInfo, l.index, m_userWeight + l.w, l.tf + r.tf, r.stf);
                    return 0;
                });
                out.m_totalDF = L.m_totalDF;
                out.m_totalTF = positions ? L.m_totalTF : 0;
                return 0;
            }
            // The result holds at most as many documents as the shorter list, but each one brings
            // the positions of both sides.
            if (!w.allocate(std::min(L.m_totalDF, R.m_totalDF), std::uint64_t(L.m_totalTF) + R.m_totalTF)) return -2907;
            Cursor l(L, weighted), r(R, weighted);
            // For ids 1, 4, 9 and 4, 9, 12 the result holds 4 and 9, each with its weights and
            // frequencies added.
            int rc = common(l, r, [&]() { return sum(l, r); });
            if (rc != 0) return rc;
            w.finish(out, tid);
            return 0;
        }
        case OP_OR: {
            if (lEmpty && rEmpty) return empty();
            // With one side empty the OR is the other list as it stands, so no merge is needed.
            if (lEmpty) return copyList(R);
            if (rEmpty) return copyList(L);
            if (!w.allocate(std::uint64_t(L.m_totalDF) + R.m_totalDF, std::uint64_t(L.m_totalTF) + R.m_totalTF))
                return -2907;
            // Without positions there is no location index to keep, so the records can be merged
            // straight from the buffers without cursors.
            if (!positions) {
                // orRecords() writes past the writer's own bookkeeping, so its count must be
                // stored for finish() to report.
                w.records = weighted ? orRecords<true>(L, WeightedIn(), R, WeightedIn(), w.rank.get())
                                     : orRecords<false>(L, RankIn(), R, RankIn(), w.rank.get());
                w.finish(out, tid);
                return 0;
            }
            Cursor l(L, weighted), r(R, weighted);
            const int rc = merge(
                l, r, [&]() { return copyOne(l); }, [&]() { return copyOne(r); }, [&]() { return sum(l, r); });
            // The order matters: the remainders are copied after the merge has succeeded. At most
            // one of the two lists still has records by then.
            if (rc != 0 || !copyRest(l) || !copyRest(r)) {
                frame(__LINE__, capacityDetail(w));
                return -2906;
            }
            w.finish(out, tid);
            return 0;
        }
        case OP_NOT: {
            if (lEmpty) return empty();
            if (rEmpty) return copyList(L);
            if (!w.allocate(L.m_totalDF, L.m_totalTF)) return -2907;
            Cursor l(L, weighted), r(R, weighted);
            // Documents found on the right, whether alone or in both lists, write nothing.
            const auto skip = [] { return 0; };
            const int rc = merge(
                l, r, [&]() { return copyOne(l); }, skip, skip);
            // For ids 1, 4, 9 without 4 the merge writes 1 and ends once the right list is used
            // up; copyRest() then adds 9.
            if (rc != 0 || !copyRest(l)) {
                frame(__LINE__, capacityDetail(w));
                return -2906;
            }
            w.finish(out, tid);
            return 0;
        }
        case OP_WITHIN:
        case OP_NEAR: {
            // Distances are measured between positions, so without location data no document can
            // match.
            if (lEmpty || rEmpty || !bLocInfo) return empty();
            if (!w.allocate(std::min(L.m_totalDF, R.m_totalDF), std::uint64_t(L.m_totalTF) + R.m_totalTF)) return -2907;
            Cursor l(L, weighted), r(R, weighted);
            std::vector<REDOLastInfo_t> taken;
            int rc = common(l, r, [&]() {
                // Checked before the loops because they read the location lists directly, without
                // the test in copyPositions().
                if (!l.positionsInside() || !r.positionsInside()) return -2906;
                taken.clear();
                // No document takes more positions than both operands have in it together, which
                // is the share the location buffer was sized with.
                const std::size_t limit = std::size_t(l.tf) + r.tf;
                short last = 0;
                unsigned lp = l.locByte();
                for (unsigned i = 0; i < l.tf; ++i) {
                    short ppsg, pword;
                    ReadPostRecord(L.m_locInfo, lp, ppsg, pword);
                    // The right positions are gone through again from the start for each left one.
                    unsigned rp = r.locByte();
                    for (unsigned j = 0; j < r.tf; ++j) {
                        short qpsg, qword;
                        ReadPostRecord(R.m_locInfo, rp, qpsg, qword);
                        // Positive when the right word follows the left one. With left 5, right 3
                        // and distance 2 this is -2: WITHIN rejects it, while NEAR turns it into 2
                        // and accepts.
                        int d = int(qword) - int(pword);
                        if (operation == OP_NEAR && d < 0) d = -d;
                        if (d >= 0 && d <= distance && qword != last && taken.size() < limit) {
                            taken.emplace_back(qpsg, qword);
                            // Remembers the word taken last, so that one right word close to
                            // several left words in a row is not stored again each time.
                            last = qword;
                        }
                    }
                }
                // A document that has both words but no pair close enough is left out of the
                // result.
                if (!taken.empty()) {
                    if (!w.fits(taken.size())) {
                        DiagText(DiagStream::Out) << kRule << "\n*Warnning:" << __FILE__ << ":" << __LINE__ << ' '
                                  << QuarvelError::GetErrorMsg(-2906) << "\nreport of detail:location size:" << w.locCap
                                  << " lpos:" << w.lpos << " lastTF:" << taken.size() << " ="
                                  << taken.size() * LocationRecordSize << " limited :" << limit << '\n'
                                  << kRule << '\n';
                        return -2906;
                    }
                    // The frequency is the number of positions taken, not a sum. With left word 5,
                    // right words 6, 7, 20 and distance 3, the words 6 and 7 are taken and the
                    // frequency is 2.
                    w.record(l.did, l.w + r.w, static_cast<unsigned>(taken.size()), r.stf);
                    char* b = w.locs.get();
                    // The stored positions are those of the right operand, so a further distance
                    // operation on this result measures from its right-hand word.
                    WritePostRecord(b, w.lpos, taken);
                    w.locCount += static_cast<std::uint32_t>(taken.size());
                }
                return 0;
            });
            if (rc != 0) return rc;
            w.finish(out, tid);
            return 0;
        }
        default: return -2901;
    }
}

// Turns a single operand's rank records into weighted ones, in place: PostInfo gives up its old
// lists and takes the new ones.
int RedoOperation::Operation(const unsigned& tableSize, REDOVector_t& PostInfo, const bool& bLocInfo,
                             const short& /*nRankingType*/) {
    REDOPostInfoList_t made;
    const int mode = NormalizationMode();
    const unsigned n = std::min<unsigned>(tableSize, static_cast<unsigned>(PostInfo.m_postInfoList.size()));
    for (unsigned t = 0; t < n; ++t) {
        const REDOPostInfo_t& S = PostInfo.m_postInfoList[t];
        REDOPostInfo_t out;
        out.m_TID = S.m_TID;
        if (S.m_totalDF == 0) {
            // Empty tables keep their entry, so the index of a table is the same before and after.
            made.push_back(out);
            continue;
        }
        const bool positions = bLocInfo && S.m_postingType != 2 && S.m_locInfo != nullptr;
        // The weighted list takes the read positions over as they are: the
        // weighting changes no location record.
        Writer w(true, false);
        if (!w.allocate(S.m_totalDF, 0)) {
            // Releases what was made for the earlier tables, including position buffers already
            // taken over from PostInfo.
            DeleteMemoryPost(made);
            return -2907;
        }
        EachWeighted(S, PostInfo.m_IDF, mode,
                     [&w](unsigned did, double sim, unsigned tf, unsigned stf) { w.record(did, sim, tf, stf); });
        w.finish(out, S.m_TID);
        if (positions) {
            out.m_locInfo = S.m_locInfo;
            out.m_totalTF = S.m_totalTF;
            // Exactly one record may own the buffer. Without this, releasing PostInfo below would
            // free the positions that out now points to.
            PostInfo.m_postInfoList[t].m_locInfo = nullptr;
        }
        made.push_back(out);
    }
    // Has to follow the loop, which still reads the old records and m_IDF; this call frees the
    // former and sets the latter to zero. The location flag is set afterwards for the same reason.
    DeleteMemoryPost(PostInfo);
    PostInfo.m_bLocInfo = bLocInfo;
    PostInfo.m_postInfoList = made;
    return 0;
}

// Gives one empty record per table, carrying the table id, without looking at the postings.
// Operands longer than tableSize are accepted here.
int RedoOperation::NullOperation(const unsigned& tableSize, const REDOPostInfoList_t& oneTerm,
                                 const REDOPostInfoList_t& anotherTerm, REDOPostInfoList_t& postInfoList) {
    postInfoList.clear();
    if (oneTerm.size() < tableSize || anotherTerm.size() < tableSize) return -2906;
    for (unsigned t = 0; t < tableSize; ++t) {
        if (oneTerm[t].m_TID != anotherTerm[t].m_TID) {
            DiagText(DiagStream::Out) << "WARNING : it's differnet TID\n";
            return -2104;
        }
        REDOPostInfo_t out;
        out.m_TID = oneTerm[t].m_TID;
        postInfoList.push_back(out);
    }
    return 0;
}

// Both inputs must be in ascending DID order. Only DID is compared, so they must belong to the
// same table. Hits are appended to result, which is not cleared.
int RedoOperation::Intersection(const std::vector<set_post_t>& t1, const std::vector<set_post_t>& t2,
                                std::vector<set_post_t>& result) {
    std::size_t i = 0, j = 0;
    while (i < t1.size() && j < t2.size()) {
        if (t1[i].DID < t2[j].DID) {
            ++i;
        } else if (t2[j].DID < t1[i].DID) {
            ++j;
        } else {
            set_post_t hit = t1[i];
            // The other fields come from the t1 hit. Weights of 0.5 and 0.25 give 0.75.
            hit.Weight = t1[i].Weight + t2[j].Weight;
            result.push_back(hit);
            ++i;
            ++j;
        }
    }
    return 0;
}

// The setting stays in force for later calls until it is changed. It affects AND on weighted
// records and no other operation.
void RedoOperation::SetUserSimWeightMode(const bool& bUserSimMode, const double& userWeight) {
    m_userSimWeightMode = bUserSimMode;
    m_userWeight = userWeight;
}

int RedoOperation::DeleteMemoryPost(REDOPostInfoList_t& Post) {
    // Buffers are released explicitly before the entries go, since the entries hold the pointers
    // to them.
    for (REDOPostInfo_t& p : Post) p.releaseBuffers();
    Post.clear();
    return 0;
}

// Besides the buffers, the term's own values are reset, so the object can be filled again.
// Anything still needed, such as m_IDF, has to be read before.
int RedoOperation::DeleteMemoryPost(REDOVector_t& Post) {
    DeleteMemoryPost(Post.m_postInfoList);
    Post.m_IDF = 0.0;
    Post.m_docSize = 0;
    Post.m_SID = 0;
    Post.m_termLengWeight = 0.0;
    Post.m_bLocInfo = false;
    Post.m_filteringMode = false;
    Post.m_userWeightSec = false;
    return 0;
}

int RedoOperation::DeleteMemoryPost(std::vector<REDOVector_t>& Posting) {
    // Releasing the lists is enough here, as the vectors that hold the other values are dropped
    // right after.
    for (REDOVector_t& v : Posting) DeleteMemoryPost(v.m_postInfoList);
    Posting.clear();
    return 0;
}
