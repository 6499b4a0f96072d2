// Bounded word memo (see ma_wordmemo.h).
#include "ma_wordmemo.h"

#include <cstring>

#include "ma_dic.h"

namespace {
constexpr size_t kHead = 6;  // key length (2 bytes), value length (4)
}  // namespace

WordMemo::WordMemo(size_t max_words, size_t max_bytes) : max_words_(max_words), max_bytes_(max_bytes) {}

uint32_t WordMemo::Hash(std::string_view key) {
    // Eight bytes a step (keys are code points, four bytes each), mixed by a
    // multiply; never 0, which marks an empty slot's hash.
    const char* p = key.data();
    size_t n = key.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](uint64_t w) {
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        mix(w);
    }
    if (n) {
        uint64_t w = 0;
        memcpy(&w, p, n);
        mix(w);
    }
    return uint32_t(h >> 32) | 1;
}

void WordMemo::Clear() {
    for (Slot& s : slots_) s = Slot{0, 0};
    block_.clear();
    words_ = 0;
}

void WordMemo::Check() {
    if (slots_.empty()) {
        size_t n = 16;
        while (n < max_words_ * 2) n *= 2;
        slots_.assign(n, Slot{0, 0});
        block_.reserve(max_bytes_);  // views stay put while the block fills
        // A table just made is empty: it belongs to the dictionaries loaded
        // now, and clearing it again would walk every slot once more.
        generation_ = DicGeneration();
        return;
    }
    if (generation_ != DicGeneration()) {
        Clear();
        generation_ = DicGeneration();
    }
}

bool WordMemo::Find(std::string_view key, std::string_view* value) {
    Check();
    const uint32_t h = Hash(key);
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.at == 0) return false;
        if (s.hash != h) continue;
        const char* e = block_.data() + (s.at - 1);
        uint16_t klen;
        uint32_t vlen;
        memcpy(&klen, e, 2);
        memcpy(&vlen, e + 2, 4);
        if (klen == key.size() && memcmp(e + kHead, key.data(), klen) == 0) {
            *value = std::string_view(e + kHead + klen, vlen);
            return true;
        }
    }
}

std::string_view WordMemo::Add(std::string_view key, std::string_view value) {
    Check();
    const size_t need = kHead + key.size() + value.size();
    if (key.size() > 0xFFFF || need > max_bytes_) {
        oversize_.assign(value);
        return oversize_;
    }
    if (words_ >= max_words_ || block_.size() + need > max_bytes_) Clear();
    const uint32_t h = Hash(key);
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].at != 0) i = (i + 1) & mask;
    const size_t at = block_.size();
    const auto klen = static_cast<uint16_t>(key.size());
    const auto vlen = static_cast<uint32_t>(value.size());
    block_.resize(at + need);
    char* e = block_.data() + at;
    memcpy(e, &klen, 2);
    memcpy(e + 2, &vlen, 4);
    memcpy(e + kHead, key.data(), key.size());
    if (!value.empty()) memcpy(e + kHead + key.size(), value.data(), value.size());
    slots_[i] = Slot{h, static_cast<uint32_t>(at + 1)};
    ++words_;
    return std::string_view(e + kHead + key.size(), value.size());
}

void WordMemo::Release() {
    std::vector<Slot>().swap(slots_);
    std::vector<char>().swap(block_);
    std::string().swap(oversize_);
    words_ = 0;
}
