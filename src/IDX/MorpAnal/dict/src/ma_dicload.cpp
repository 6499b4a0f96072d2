// Loading of the dictionary files into shared segments and private blocks.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "ma_dic.h"
#include "ma_util.h"

// Fills the global tables that the dictionary searches read: for each slot a header and a root
// pointer, and for the tail and CN dictionaries a block of content bytes. LoadDictionary drives
// the work: the main, tail and CN files go into shared memory segments that other processes can
// attach, while the three DICJOSA, DICEOMI and DICBOJO files go into private blocks of this
// process. Headers are checked before a group is loaded. A failing step makes the loader clear
// what it had set up, so partly filled tables do not outlive a failed load.
DIC_HEADER Dic_Header[kDicSlots], JDic_Header[kDicSlots], EDic_Header[kDicSlots], BDic_Header[kDicSlots],
    NTAILDic_Header[kDicSlots], PTAILDic_Header[kDicSlots], BTAILDic_Header[kDicSlots], CNDic_Header[kDicSlots];
// A root stays null for a slot of size 0, so a reader must test it before use. Dic_Roots point
// into a shared segment and are never freed one by one; the J, E and B roots each own a private
// block.
DIC_NODE *Dic_Roots[kDicSlots], *JDic_Roots[kDicSlots], *EDic_Roots[kDicSlots], *BDic_Roots[kDicSlots];
TAILDIC_NODE *NTAILDic_Roots[kDicSlots], *PTAILDic_Roots[kDicSlots], *BTAILDic_Roots[kDicSlots];
CNDIC_NODE* CNDic_Roots[kDicSlots];
const char *NTAILDic_Cons, *PTAILDic_Cons, *BTAILDic_Cons, *CNDic_Cons;
uint32_t NTAILDic_ConsSize, PTAILDic_ConsSize, BTAILDic_ConsSize, CNDic_ConsSize;

// Payload addresses, just behind the 64-byte segment header. ClearShMem needs exactly these values
// to find the start of the mapping, so they are kept apart from the roots, which the Init
// functions wipe.
void *sh_MAINDIC_ptr, *sh_NTAILDIC_ptr, *sh_PTAILDIC_ptr, *sh_BTAILDIC_ptr, *sh_NTAILDIC_Cons_ptr,
    *sh_PTAILDIC_Cons_ptr, *sh_BTAILDIC_Cons_ptr, *sh_CNDIC_ptr, *sh_CNDICCON_ptr;

namespace {

constexpr const char* kVersionHint = "Check the Dictionary version.";

bool MakePath(char* out, size_t cap, const char* dir, const char* name) {
    int n = snprintf(out, cap, "%s/%s", dir, name);
    // snprintf returns the length it needed without the terminator, so n equal to cap is already
    // too long: with cap 512 a path of 511 bytes fits and one of 512 is refused.
    if (n < 0 || size_t(n) >= cap) {
        UTIL_Diagnose(DiagStream::Out, "[ERROR] dictionary path too long: %s/%s\n", dir, name);
        return false;
    }
    return true;
}

// FNV-1a step over n bytes. The running hash comes in as h, so several fields can be chained into
// one value, and their order matters.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Ties a segment to one state of a file: size, modification time and inode are hashed together
// with the given bytes. A replaced or rewritten file thus gives another value, and GetShMem does
// not attach the old segment to it.
uint64_t FileFingerprint(FILE* f, const void* header, size_t header_bytes) {
    struct stat st;
    uint64_t h = 14695981039346656037ull;
    if (fstat(fileno(f), &st) == 0) {
        h = Fnv(h, &st.st_size, sizeof st.st_size);
        h = Fnv(h, &st.st_mtim, sizeof st.st_mtim);
        h = Fnv(h, &st.st_ino, sizeof st.st_ino);
    }
    return Fnv(h, header, header_bytes);
}

long FileSize(FILE* f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 ? long(st.st_size) : -1;
}

// Reads the slot headers and checks them against the file: every group
// lies inside the file, holds whole nodes and at least `items` of them.
bool ReadHeader(FILE* f, DIC_HEADER* header, size_t node_bytes, const char* name, uint64_t* total) {
    if (UTIL_FileRead(f, header, UTIL_READ_BLOCK, kDicHeaderBytes) != 1) {
        UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: short header\n", name);
        return false;
    }
    long fsize = FileSize(f);
    *total = 0;
    for (int s = 0; s < kDicSlots; ++s) {
        const DIC_HEADER& h = header[s];
        // An empty slot is skipped before the checks, so its start and items may hold anything.
        if (h.size == 0) continue;
        // The sums are widened to 64 bits because they could wrap in 32: start 0xFFFFFFF0 plus
        // size 0x20 would become 0x10 and look valid. As an example for items, with 16-byte nodes
        // a size of 160 holds 10 nodes, so items 11 is refused.
        if (h.size % node_bytes != 0 || uint64_t(h.items) * node_bytes > h.size ||
            uint64_t(h.start) + h.size > uint64_t(fsize) || h.start < uint32_t(kDicHeaderBytes)) {
            UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: slot %d out of bounds (start %u, size %u, items %u)  %s\n",
                          name, s, h.start, h.size, h.items, kVersionHint);
            return false;
        }
        *total += h.size;
    }
    // SharedLoad passes the total on as a 32-bit size; this limit keeps that cast lossless.
    if (*total > 0xFFFFFFF0ull) {
        UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: too large  %s\n", name, kVersionHint);
        return false;
    }
    return true;
}

// Node groups of one ".DIC" into the segment `key`, slot after slot.
template <typename Node>
bool SharedLoad(FILE* f, const char* name, int key, DIC_HEADER* header, Node** roots, void** seg) {
    uint64_t total = 0;
    if (!ReadHeader(f, header, sizeof(Node), name, &total)) return false;
    if (total == 0) return true;  // no entries: no segment (a 0-byte one cannot exist)
    uint64_t fp = FileFingerprint(f, header, kDicHeaderBytes);
    // 1 means this process created the segment and must fill it, 0 that a finished one was
    // attached read-only, and a negative value that neither worked.
    int r = GetShMem(key, uint32_t(total), fp, seg);
    if (r < 0) {
        UTIL_Diagnose(DiagStream::Out, "%s\n", kVersionHint);
        return false;
    }
    char* pos = static_cast<char*>(*seg);
    // Creator and attacher run the same loop, so both derive the same root addresses from the
    // header sizes; only the creator reads the file. Gaps between groups are dropped: groups of 48
    // and 96 bytes at file offsets 100000 and 200000 land at payload offsets 0 and 48.
    for (int s = 0; s < kDicSlots; ++s) {
        if (header[s].size == 0) continue;
        if (r == 1) {
            UTIL_FileSeek(f, long(header[s].start), UTIL_SEEK_SET);
            if (UTIL_FileRead(f, pos, UTIL_READ_BLOCK, int(header[s].size)) != 1) {
                UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: read failed in slot %d\n", name, s);
                // Removes the half-filled segment so that nobody goes on waiting for it. Roots
                // already set for earlier slots now point to unmapped memory; the callers' Clear
                // functions wipe them.
                ShmDiscard(key, seg);
                return false;
            }
        }
        roots[s] = reinterpret_cast<Node*>(pos);
        pos += header[s].size;
    }
    // Must come after the last group is read, since attaching processes start using the payload
    // once they see this flag.
    if (r == 1) ShmMarkReady(*seg);
    return true;
}

// A content file has no slot headers: the whole file becomes the payload, and the nodes address it
// by byte offset.
bool ContentLoad(const char* path, const char* name, int key, void** seg, const char** cons, uint32_t* cons_size) {
    FILE* f = nullptr;
    if (!UTIL_FileOpen(path, UTIL_READ, 0, UTIL_BINARY, &f)) {
        UTIL_Diagnose(DiagStream::Out, "[ERROR] cannot open %s\n", path);
        return false;
    }
    long size = FileSize(f);
    // The size is later passed to the read as an int, so the limit stays below the largest 32-bit
    // signed value.
    if (size < 0 || size > 0x7FFFFFF0L) {
        UTIL_FileClose(f);
        return false;
    }
    *cons_size = uint32_t(size);
    // *cons is not written here; with a size of 0 CopyContent does not read through it.
    if (size == 0) {  // no content: no segment
        UTIL_FileClose(f);
        return true;
    }
    // With no header to hash, the file name takes its place in the fingerprint.
    uint64_t fp = FileFingerprint(f, name, strlen(name));
    int r = GetShMem(key, uint32_t(size), fp, seg);
    if (r < 0) {
        UTIL_Diagnose(DiagStream::Out, "%s\n", kVersionHint);
        UTIL_FileClose(f);
        return false;
    }
    if (r == 1) {
        if (UTIL_FileRead(f, *seg, UTIL_READ_BLOCK, int(size)) != 1) {
            UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: short read\n", name);
            ShmDiscard(key, seg);
            UTIL_FileClose(f);
            return false;
        }
        ShmMarkReady(*seg);
    }
    *cons = static_cast<const char*>(*seg);
    UTIL_FileClose(f);
    return true;
}

bool PrivateLoad(FILE* f, const char* name, const char* hdr_name, const char* tag, DIC_HEADER* header,
                 DIC_NODE** roots) {
    uint64_t total = 0;
    if (!ReadHeader(f, header, sizeof(DIC_NODE), name, &total)) return false;
    for (int s = 0; s < kDicSlots; ++s) {
        if (header[s].size == 0) continue;
        if (header[s].size > kPrivateSlotLimit) {
            // The limit message ends without a line break, so the tag and version hint below
            // continue its line. DICBOJO passes no header name and gets only that last part.
            if (hdr_name) {
                UTIL_Diagnose(DiagStream::Out, "%s[%d].size:%u\n", hdr_name, s, header[s].size);
                UTIL_Diagnose(DiagStream::Out, "the limit value of %s[].size is %u", hdr_name, kPrivateSlotLimit);
            }
            UTIL_Diagnose(DiagStream::Out, "%s%s\n", tag, kVersionHint);
            return false;
        }
        void* block = MemoryCreate(header[s].size + 16, MEM_EXIT_ON_FAIL);
        if (!block) return false;
        // The root takes ownership before the read, so that after a failed read ClearDic still
        // finds the block and releases it.
        roots[s] = static_cast<DIC_NODE*>(block);
        UTIL_FileSeek(f, long(header[s].start), UTIL_SEEK_SET);
        if (UTIL_FileRead(f, block, UTIL_READ_BLOCK, int(header[s].size)) != 1) {
            UTIL_Diagnose(DiagStream::Out, "[ERROR] %s: read failed in slot %d\n", name, s);
            return false;
        }
    }
    return true;
}

// path_cap must not exceed the 512 bytes of the local buffer. The file can be closed straight
// after SharedLoad because the nodes have been copied into the segment by then.
template <typename Node>
bool LoadSharedFile(const char* dic_dir, const char* name, int key, DIC_HEADER* header, Node** roots, void** seg,
                    size_t path_cap) {
    char path[512];
    if (!MakePath(path, path_cap, dic_dir, name)) return false;
    FILE* f = nullptr;
    if (!UTIL_FileOpen(path, UTIL_READ, UTIL_EXIT_ON_FAIL, UTIL_BINARY, &f)) return false;
    bool ok = SharedLoad(f, name, key, header, roots, seg);
    UTIL_FileClose(f);
    return ok;
}

// Loads the nodes and the content they refer to as a pair. If the second file fails, the first
// segment stays attached, and the caller has to clear it.
bool LoadTailPair(const char* dic_dir, const char* dic, const char* con, int key, int con_key, DIC_HEADER* header,
                  TAILDIC_NODE** roots, void** seg, void** con_seg, const char** cons, uint32_t* cons_size) {
    // Every dictionary path may take 511 bytes (the same limit as the main file's).
    if (!LoadSharedFile(dic_dir, dic, key, header, roots, seg, 512)) return false;
    char path[512];
    if (!MakePath(path, sizeof path, dic_dir, con)) return false;
    return ContentLoad(path, con, con_key, con_seg, cons, cons_size);
}

// Nulling each root keeps a block from being released twice and lets JeSearch treat the slot as
// empty.
void FreePrivate(DIC_NODE** roots) {
    for (int s = 0; s < kDicSlots; ++s) {
        MemoryDestroy(roots[s]);
        roots[s] = nullptr;
    }
}

}  // namespace

namespace {
// Raised several times during one full load, so only a difference between two readings has a
// meaning, not its amount.
uint32_t g_dic_generation = 0;
}  // namespace

uint32_t DicGeneration() { return g_dic_generation; }
void DicChanged() { ++g_dic_generation; }

// Forgets the tables but does not detach: the sh_ pointers stay, so ClearTAILDic can still release
// the segments afterwards.
void InitTAILDicHeader() {
    DicChanged();
    memset(NTAILDic_Header, 0, sizeof NTAILDic_Header);
    memset(PTAILDic_Header, 0, sizeof PTAILDic_Header);
    memset(BTAILDic_Header, 0, sizeof BTAILDic_Header);
    memset(NTAILDic_Roots, 0, sizeof NTAILDic_Roots);
    memset(PTAILDic_Roots, 0, sizeof PTAILDic_Roots);
    memset(BTAILDic_Roots, 0, sizeof BTAILDic_Roots);
    NTAILDic_Cons = PTAILDic_Cons = BTAILDic_Cons = nullptr;
    NTAILDic_ConsSize = PTAILDic_ConsSize = BTAILDic_ConsSize = 0;
}

void InitCNDicHeader() {
    DicChanged();
    memset(CNDic_Header, 0, sizeof CNDic_Header);
    memset(CNDic_Roots, 0, sizeof CNDic_Roots);
    CNDic_Cons = nullptr;
    CNDic_ConsSize = 0;
}

void InitDicHeader() {
    DicChanged();
    memset(Dic_Header, 0, sizeof Dic_Header);
    memset(JDic_Header, 0, sizeof JDic_Header);
    memset(EDic_Header, 0, sizeof EDic_Header);
    memset(BDic_Header, 0, sizeof BDic_Header);
    memset(Dic_Roots, 0, sizeof Dic_Roots);
    // Private blocks of an earlier load that was not cleared are released.
    FreePrivate(JDic_Roots);
    FreePrivate(EDic_Roots);
    FreePrivate(BDic_Roots);
    InitCNDicHeader();
    InitUserDicHeader();
}

// All or nothing: the first pair that fails stops the chain, and all three are cleared. The key
// numbers are offsets added to ShmKeyBase, must differ from each other and from those of the main
// and CN files, and are repeated in KeyText.
int LoadTAILDic(const char* dic_dir) {
    if (!LoadTailPair(dic_dir, "DICNTAIL.DIC", "DICNTAIL.CON", 80, 128, NTAILDic_Header, NTAILDic_Roots,
                      &sh_NTAILDIC_ptr, &sh_NTAILDIC_Cons_ptr, &NTAILDic_Cons, &NTAILDic_ConsSize) ||
        !LoadTailPair(dic_dir, "DICPTAIL.DIC", "DICPTAIL.CON", 96, 144, PTAILDic_Header, PTAILDic_Roots,
                      &sh_PTAILDIC_ptr, &sh_PTAILDIC_Cons_ptr, &PTAILDic_Cons, &PTAILDic_ConsSize) ||
        !LoadTailPair(dic_dir, "DICBTAIL.DIC", "DICBTAIL.CON", 112, 256, BTAILDic_Header, BTAILDic_Roots,
                      &sh_BTAILDIC_ptr, &sh_BTAILDIC_Cons_ptr, &BTAILDic_Cons, &BTAILDic_ConsSize)) {
        ClearTAILDic();
        return 0;
    }
    return 1;
}

int LoadCNDic(const char* dic_dir) {
    if (!LoadTailPair(dic_dir, "DICCN.DIC", "DICCN.CON", 16, 32, CNDic_Header, CNDic_Roots, &sh_CNDIC_ptr,
                      &sh_CNDICCON_ptr, &CNDic_Cons, &CNDic_ConsSize)) {
        ClearCNDic();
        return 0;
    }
    return 1;
}

int LoadDictionary(const char* dic_dir) {
    DicChanged();
    if (!LoadSharedFile(dic_dir, "DICMAIN.DIC", 48, Dic_Header, Dic_Roots, &sh_MAINDIC_ptr, 512)) {
        ClearDic();
        return 0;
    }
    struct Private {
        const char* file;
        const char* hdr;
        const char* tag;
        DIC_HEADER* header;
        DIC_NODE** roots;
    } priv[] = {{"DICJOSA.DIC", "JDic_Header", "Error:[DICJOSA]  ", JDic_Header, JDic_Roots},
                {"DICEOMI.DIC", "EDic_Header", "Error:[DICEOMI]  ", EDic_Header, EDic_Roots},
                {"DICBOJO.DIC", nullptr, "Error:[DICBOJO]  ", BDic_Header, BDic_Roots}};
    for (const Private& p : priv) {
        char path[512];
        FILE* f = nullptr;
        if (!MakePath(path, sizeof path, dic_dir, p.file) ||
            !UTIL_FileOpen(path, UTIL_READ, UTIL_EXIT_ON_FAIL, UTIL_BINARY, &f)) {
            ClearDic();
            return 0;
        }
        bool ok = PrivateLoad(f, p.file, p.hdr, p.tag, p.header, p.roots);
        UTIL_FileClose(f);
        if (!ok) {
            ClearDic();
            return 0;
        }
    }
    // SharedLoad and ContentLoad write nothing for empty slots or empty files, so the tail tables
    // must be null beforehand or old pointers would remain.
    InitTAILDicHeader();
    if (!LoadTAILDic(dic_dir) || !LoadCNDic(dic_dir)) {
        ClearDic();
        return 0;
    }
    // The result is not looked at: the load counts as successful whatever becomes of the user
    // dictionary.
    LoadUserDic(dic_dir);
    // Raised again now that the tables are final, so that a generation read during the load no
    // longer matches.
    DicChanged();
    return 1;
}

// Detaches first and then wipes the pointers into the mapping. The segments themselves stay in the
// system for other processes and for the next load.
int ClearCNDic() {
    ClearShMem(&sh_CNDIC_ptr);
    ClearShMem(&sh_CNDICCON_ptr);
    InitCNDicHeader();
    return 1;
}

int ClearTAILDic() {
    ClearShMem(&sh_NTAILDIC_ptr);
    ClearShMem(&sh_PTAILDIC_ptr);
    ClearShMem(&sh_BTAILDIC_ptr);
    ClearShMem(&sh_NTAILDIC_Cons_ptr);
    ClearShMem(&sh_PTAILDIC_Cons_ptr);
    ClearShMem(&sh_BTAILDIC_Cons_ptr);
    InitTAILDicHeader();
    return 1;
}

// Can run after a load that stopped at any step, and also after ClearTAILDic or ClearCNDic has
// already run, because ClearShMem returns at once for a null pointer.
int ClearDic() {
    DicChanged();
    ClearShMem(&sh_MAINDIC_ptr);
    memset(Dic_Header, 0, sizeof Dic_Header);
    memset(Dic_Roots, 0, sizeof Dic_Roots);
    FreePrivate(JDic_Roots);
    FreePrivate(EDic_Roots);
    FreePrivate(BDic_Roots);
    memset(JDic_Header, 0, sizeof JDic_Header);
    memset(EDic_Header, 0, sizeof EDic_Header);
    memset(BDic_Header, 0, sizeof BDic_Header);
    ClearCNDic();
    ClearTAILDic();
    return 1;
}
