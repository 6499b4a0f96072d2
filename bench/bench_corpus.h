// The corpora of the retrieval benchmarks read line by line, and the words
// their queries are drawn from. Header-only.
//
// QUARVEL_BENCH_CORPUS names a directory holding en-large.txt (one document
// a line; made by scripts/bench-corpus-en.sh); QUARVEL_BENCH_DOCS caps the
// documents read (default 250,000).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The lower-cased alphabetic words of a text, in order.
inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// The lines of at least `min_bytes` of a corpus file, at most `cap` of them
// (QUARVEL_BENCH_DOCS overrides it); false when the file is not there.
inline bool LoadCorpusLines(const std::string& file, std::size_t cap, std::size_t min_bytes,
                            std::vector<std::string>& docs) {
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (!dir) return false;
    std::ifstream in(std::string(dir) + "/" + file);
    if (!in) return false;
    if (const char* c = std::getenv("QUARVEL_BENCH_DOCS")) cap = std::strtoul(c, nullptr, 10);
    for (std::string line; docs.size() < cap && std::getline(in, line);)
        if (line.size() >= min_bytes) docs.push_back(line);
    return !docs.empty();
}

// False when the corpus is not there.
inline bool LoadEnglishCorpus(std::vector<std::string>& docs) {
    return LoadCorpusLines("en-large.txt", 250000, 0, docs);
}

// Mid-frequency words of at least `min_bytes` bytes (in 1/2000 to 1/20 of
// the documents), the words of a document as `split` gives them: neither
// stop-word-like nor hapaxes, so every query finds something and none
// finds everything.
template <class Split>
std::vector<std::string> MidFrequencyWords(const std::vector<std::string>& docs, Split split, std::size_t min_bytes) {
    std::map<std::string, unsigned> df;
    for (const std::string& d : docs) {
        std::vector<std::string> ws = split(d);
        std::sort(ws.begin(), ws.end());
        ws.erase(std::unique(ws.begin(), ws.end()), ws.end());
        for (const std::string& x : ws) ++df[x];
    }
    std::vector<std::string> mid;
    for (const auto& [x, n] : df)
        if (x.size() >= min_bytes && n >= docs.size() / 2000 && n <= docs.size() / 20) mid.push_back(x);
    return mid;
}

// The same of the alphabetic words of four letters or more.
inline std::vector<std::string> MidFrequencyWords(const std::vector<std::string>& docs) {
    return MidFrequencyWords(docs, words, 4);
}
