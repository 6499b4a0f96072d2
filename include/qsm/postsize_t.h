// Posting header of a term, and the stored format of a section index.
//
// This is the one description of the format; the online index maintenance,
// the bulk index builder, the searches and the dump tools all read and write
// it through the records and helpers declared here and in the headers they
// include. Integers are little-endian; the header below is coded through
// share/byte_coding.h, the rank and location blocks are raw copies of their
// records on the little-endian host (x86-64).
//
// Files of the index of section S of table T (in the data directory):
//   "." T "." S ".IDX"   sub-database "IDX_BTREE", B-tree: term dictionary
//   "." T "." S ".POST"  sub-database "POST_TABLE", record numbers: blocks
//
// Term dictionary record, one per distinct term:
//   key   the term's bytes, no terminating NUL. Key order is unsigned byte
//         order (a prefix first), or for QINT/QUINT/QFLOAT sections the
//         numeric order of btree_compare_fnc.h; every writer and reader of a
//         numeric dictionary registers the same comparator.
//   value the posting header, 10 + 28 * lf bytes:
//         0  u32 df   postings of the term over all links
//         4  u32 ttf  sum of tf over all postings
//         8  i16 lf   number of links, 1 .. 32767 (writers refuse more)
//         10 + 28*i   link i (linksize_t), ascending start_did
//   link: u32 rank_id, u32 loc_id (0 = none), u32 df, u32 ttf,
//         u32 start_did, u32 rank_size, u32 loc_size (both always 0)
//
// Posting store records, key = the record number as a 4-byte q_rec_t
// (assigned by append from 1; 0 is never a record):
//   rank block      df entries of 12 bytes (rankinfo_t: u32 did, u32 tf,
//                   u32 stf), ascending did
//   location block  ttf entries of 4 bytes (locinfo_t: i16 psgNum,
//                   i16 wordNum); the entries of the posting at rank
//                   position k start at entry tf(0)+...+tf(k-1) and are tf(k)
//                   long, in the order the indexer listed them. Word numbers
//                   beyond 32767 are stored as 32767 (locinfo_t::fromTerm).
//
// Invariants: header df/ttf = sums over the links; link df = rank entries;
// link ttf = sum of their tf (= location entries when loc_id != 0); postings
// ascend by did inside a link and links ascend by start_did, which is the
// did of the link's first entry; a term without postings has no record and
// a link without postings does not exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/linksize_t.h"
#include "share/byte_coding.h"

struct postsize_t {
    std::uint32_t df = 0;
    std::uint32_t ttf = 0;
    std::int16_t lf = 0;
    std::vector<linksize_t> linkList;

    static constexpr std::size_t kHeadBytes = 10;
    static constexpr std::size_t kLinkBytes = 28;
    static constexpr std::int16_t kMaxLinks = 32767;

    // Stored size of a header with n links.
    static constexpr std::size_t storedSize(std::size_t n) { return kHeadBytes + kLinkBytes * n; }

    // The first 10 bytes of a header.
    static void packHead(std::uint32_t df, std::uint32_t ttf, std::int16_t lf, char* out) {
        coding::put_u32(out, df);
        coding::put_u32(out + 4, ttf);
        coding::put_u16(out + 8, static_cast<std::uint16_t>(lf));
    }

    // The whole header as stored (lf written as given; callers keep it equal
    // to linkList.size()).
    std::string pack() const {
        std::string out;
        packInto(out);
        return out;
    }
    // The same into `out`, whose room is kept from one header to the next.
    void packInto(std::string& out) const {
        out.resize(storedSize(linkList.size()));
        packHead(df, ttf, lf, out.data());
        char* at = out.data() + kHeadBytes;
        for (const linksize_t& l : linkList) {
            const std::uint32_t fields[7] = {l.rank_id, l.loc_id, l.df, l.ttf, l.start_did, l.rank_size, l.loc_size};
            for (std::uint32_t f : fields) {
                coding::put_u32(at, f);
                at += 4;
            }
        }
    }

    // Entries the links hold in all: rank entries, and location entries of
    // the links that have a location block (what a read of every link fills).
    void linkTotals(std::uint64_t& ranks, std::uint64_t& locs) const {
        ranks = locs = 0;
        for (const linksize_t& l : linkList) {
            ranks += l.df;
            if (l.loc_id != 0) locs += l.ttf;
        }
    }

    // Parses a stored header, appending its links to linkList. False when the
    // bytes are not a well-formed header (short, lf < 0 or not matching the
    // length); nothing is changed then.
    bool parse(const void* data, std::size_t size) {
        if (size < kHeadBytes) return false;
        const char* p = static_cast<const char*>(data);
        const std::int16_t n = static_cast<std::int16_t>(coding::get_u16(p + 8));
        if (n < 0 || size != storedSize(static_cast<std::size_t>(n))) return false;
        df = coding::get_u32(p);
        ttf = coding::get_u32(p + 4);
        lf = n;
        linkList.reserve(linkList.size() + static_cast<std::size_t>(n));
        for (const char* at = p + kHeadBytes; at != p + size; at += kLinkBytes) {
            linksize_t l(coding::get_u32(at), coding::get_u32(at + 4), coding::get_u32(at + 8),
                         coding::get_u32(at + 12), coding::get_u32(at + 16));
            l.rank_size = coding::get_u32(at + 20);
            l.loc_size = coding::get_u32(at + 24);
            linkList.push_back(l);
        }
        return true;
    }
};
