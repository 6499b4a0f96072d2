// Stop-word sets (see idx_stopword.h). Slots stay taken after a discard:
// the name is kept, so a later registration of it answers 2.
#include "idx_stopword.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "idx/IDX_user.h"

namespace {

constexpr size_t kWordMax = 255;

struct SW_SET {
    std::vector<std::string> words;  // ascending byte order
    std::string ID;
};

// The data manager registers one set for every table a process opens, so
// the registry grows with the tables (a server worker writes to any number
// of them); a slot is never reused, so the active list's slot numbers stay
// valid until the registry is emptied.
std::vector<SW_SET> StopWordSet;
std::vector<int> ActiveStopWordIdx;

int findSlot(const char* name) {
    for (size_t i = 0; i < StopWordSet.size(); ++i)
        if (StopWordSet[i].ID == name) return static_cast<int>(i);
    return -1;
}

// Fills a word list, sorted so that the binary search finds every word.
bool fill(std::vector<std::string>& out, const std::vector<std::string>& in) {
    try {
        std::vector<std::string> w;
        w.reserve(in.size());
        for (const std::string& s : in)
            if (s.size() <= kWordMax) w.push_back(s);  // longer words never match
        std::sort(w.begin(), w.end());
        out.swap(w);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int store(const char* name, const std::vector<std::string>& words, bool replace) {
    int slot = findSlot(name);
    if (slot >= 0 && !replace) return 2;
    if (slot < 0) {
        SW_SET set;
        if (!fill(set.words, words)) return 0;
        try {
            set.ID = name;
            StopWordSet.push_back(std::move(set));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return 1;
    }
    return fill(StopWordSet[slot].words, words) ? 1 : 0;
}

}  // namespace

bool IDX_StopWordSetActive() { return !ActiveStopWordIdx.empty(); }

int IDX_FindStopWord(const char* word) {
    if (ActiveStopWordIdx.empty() || !word) return 0;
    size_t len = std::strlen(word);
    if (len > kWordMax) return 0;
    for (int slot : ActiveStopWordIdx) {
        const std::vector<std::string>& w = StopWordSet[slot].words;
        if (std::binary_search(w.begin(), w.end(), std::string_view(word, len),
                               [](std::string_view x, std::string_view y) { return x < y; }))
            return 1;
    }
    return 0;
}

int RegisterStopWordSetArr(const char* name, const char* const* words, int count, bool replace) {
    if (!name) return 0;
    try {
        std::vector<std::string> in;
        for (int i = 0; i < count; ++i)
            if (words && words[i]) in.emplace_back(words[i]);
        return store(name, in, replace);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int RegisterStopWordSet(const char* text, const char* name) {
    if (!name) return 0;
    if (findSlot(name) >= 0) return 2;
    try {
        std::vector<std::string> in;
        const char* p = text ? text : "";
        while (*p) {
            while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
            const char* b = p;
            while (*p && *p != ' ' && *p != '\t' && *p != '\n') ++p;
            if (p > b) in.emplace_back(b, p - b);
        }
        if (in.empty()) return 0;
        return store(name, in, false);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int DiscardStopWordSet(const char* name) {
    int slot = findSlot(name);
    if (slot < 0) return 0;
    std::vector<std::string>().swap(StopWordSet[slot].words);
    return 1;
}

int ActivateStopWordSet(const char* name) {
    int slot = findSlot(name);
    if (slot < 0) return 0;
    ActiveStopWordIdx.assign(1, slot);
    return 1;
}

int ActivateStopWordSets(const char* const* names, int n) {
    ActiveStopWordIdx.clear();
    for (int i = 0; i < n && names; ++i) {
        if (!names[i]) continue;
        int slot = findSlot(names[i]);
        if (slot < 0) continue;
        try {
            ActiveStopWordIdx.push_back(slot);
        } catch (const std::bad_alloc&) {
            break;  // the sets listed so far stay active
        }
    }
    return 1;
}

int DeActivateStopWordSets() {
    ActiveStopWordIdx.clear();
    return 1;
}

void InitStopWordSet() { CloseStopWordSet(); }

void CloseStopWordSet() {
    std::vector<SW_SET>().swap(StopWordSet);
    std::vector<int>().swap(ActiveStopWordIdx);
}

int RegisterSWSet(const char* swid, const char* const* SWSet, int SWNum) {
    return RegisterStopWordSetArr(swid, SWSet, SWNum, false);
}

int ReplaceSWSet(const char* swid, const char* const* SWSet, int SWNum) {
    return RegisterStopWordSetArr(swid, SWSet, SWNum, true);
}

int ActivateSWSet(const char* const* SWIDs, int SWIDNum) { return ActivateStopWordSets(SWIDs, SWIDNum); }

int DeActivateSWSet() { return DeActivateStopWordSets(); }
