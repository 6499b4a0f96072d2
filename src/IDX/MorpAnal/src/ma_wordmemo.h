// A bounded memo from words to what the analysis made of them, for results
// that depend only on the word and the loaded dictionaries. It empties
// itself when the dictionaries change (DicGeneration) and when it is full;
// entries live in one block, found through an open-addressing table.
//
// The views it returns point into the memo and hold until the next Add,
// Release or change of the dictionaries. Process-wide use, single-threaded
// like the analyser itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WordMemo {
public:
    WordMemo(size_t max_words, size_t max_bytes);
    // The value remembered for key.
    bool Find(std::string_view key, std::string_view* value);
    // Remembers value for a key not yet present; the stored value.
    std::string_view Add(std::string_view key, std::string_view value);
    // Makes the table now instead of at the first word: a server's worker
    // loads the dictionaries at its start, and its first request would
    // otherwise fill the table.
    void Prepare() { Check(); }
    // Forgets everything and frees the memory.
    void Release();

private:
    struct Slot {
        uint32_t hash;
        uint32_t at;  // entry offset + 1; 0: empty
    };
    static uint32_t Hash(std::string_view key);
    void Check();
    void Clear();

    size_t max_words_, max_bytes_;
    std::vector<Slot> slots_;
    std::vector<char> block_;  // entries: key length (2 bytes), value length (4), key, value
    std::string oversize_;     // a value too large to keep
    size_t words_ = 0;
    uint32_t generation_ = 0;
};
