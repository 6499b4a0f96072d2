// External merge sort of text lines.
//
// Lines are gathered into a bounded buffer (each line costs its bytes plus
// 64 bytes of record space), sorted stably in unsigned byte order and, when
// the inputs do not fit, spilled as sorted runs to mkstemp files in /tmp.
// Runs are merged in groups of 16; ties go to the earlier run, so the whole
// sort is stable. Temporary files are removed as soon as a merge has read
// them, and on every failure.
#include "share/line_sort.h"
#include "share/diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kRecordSpace = 64;  // per line: its record and the merge copy
constexpr size_t kMergeGroup = 16;

size_t gDefaultSize = 0;      // computed once per process
size_t gDefaultOverride = 0;  // tests only
std::string gTempDir = "/tmp";

// A failure: the message is written once, at the point of failure.
struct SortError {};

void report(int err, const char* message, const char* file) {
    Diagnose(DiagStream::Err, "EROR(" + std::to_string(err) + ") " + message + ": " + file);
}

[[noreturn]] void fail(const char* message, const char* file) {
    report(errno, message, file ? file : "");
    throw SortError();
}

size_t defaultSize() {
    if (gDefaultOverride) return gDefaultOverride;
    if (!gDefaultSize) {
        const double avail = std::max(physmem_available(), physmem_total() / 8);
        const size_t size = static_cast<size_t>(avail);
        gDefaultSize = size > 1087 ? size / 2 : 544;
    }
    return gDefaultSize;
}

bool isStdio(const char* name) { return strcmp(name, "-") == 0; }

// Buffer size for all inputs from the first on: the worst case of files made
// only of line ends, capped at the default size.
size_t plannedSize(const char* const* files, int nfiles) {
    const size_t cap = defaultSize();
    size_t size = 66;
    for (int i = 0; i < nfiles; ++i) {
        size_t fileSize = 1048576;
        if (!isStdio(files[i])) {
            struct stat st;
            if (stat(files[i], &st) != 0) fail("stat failed", files[i]);
            if (S_ISREG(st.st_mode)) fileSize = static_cast<size_t>(st.st_size);
        }
        if (fileSize > (SIZE_MAX - 1) / 65 || size > SIZE_MAX - (65 * fileSize + 1) || size + 65 * fileSize + 1 >= cap)
            return cap / 32 * 32 + 32;
        size += 65 * fileSize + 1;
    }
    return size / 32 * 32 + 32;
}

struct Line {
    size_t offset;
    size_t length;  // with its line end
};

// Unsigned bytes without the line ends; a line sorts before every longer
// line that begins with it.
int compareBytes(const char* a, size_t alen, const char* b, size_t blen) {
    const int c = memcmp(a, b, std::min(alen, blen));
    if (c) return c;
    return alen < blen ? -1 : (alen > blen ? 1 : 0);
}

class Sorter {
public:
    ~Sorter() {
        for (FILE* f : open_) fclose(f);
        for (const std::string& t : temps_) unlink(t.c_str());
    }

    int run(const char* const* files, int nfiles, const char* outfile) {
        for (int i = 0; i < nfiles; ++i) {
            FILE* in = isStdio(files[i]) ? stdin : fopen(files[i], "r");
            if (!in) fail("open failed", files[i]);
            if (in != stdin) open_.push_back(in);
            if (i == 0) capacity_ = plannedSize(files, nfiles);
            readInput(in, files[i]);
            if (in == stdin) {
                clearerr(stdin);
            } else {
                open_.pop_back();
                if (fclose(in) != 0) fail("close failed", files[i]);
            }
        }
        if (temps_.empty()) {
            // Everything fitted: straight to the output, no temporary file.
            FILE* out = openOutput(outfile);
            writeBuffer(out, outfile);
            closeOutput(out, outfile);
            return 0;
        }
        if (!lines_.empty()) spill();
        merge(outfile);
        return 0;
    }

private:
    void readInput(FILE* in, const char* name) {
        char* line = nullptr;
        size_t cap = 0;
        ssize_t n;
        // getline's buffer is freed also when a spill fails below.
        struct Freer {
            char*& p;
            ~Freer() { free(p); }
        } freer{line};
        errno = 0;
        while ((n = getline(&line, &cap, in)) > 0) {
            size_t len = static_cast<size_t>(n);
            const bool hasEnd = line[len - 1] == '\n';
            const size_t cost = len + (hasEnd ? 0 : 1) + kRecordSpace;
            if (!lines_.empty() && used_ + cost > capacity_) spill();
            lines_.push_back(Line{data_.size(), len + (hasEnd ? 0 : 1)});
            data_.append(line, len);
            if (!hasEnd) data_ += '\n';
            used_ += cost;
        }
        if (ferror(in)) fail("read failed", name);
    }

    void sortBuffer() {
        const char* base = data_.data();
        std::stable_sort(lines_.begin(), lines_.end(), [base](const Line& a, const Line& b) {
            return compareBytes(base + a.offset, a.length - 1, base + b.offset, b.length - 1) < 0;
        });
    }

    void writeBuffer(FILE* out, const char* name) {
        sortBuffer();
        for (const Line& l : lines_)
            if (fwrite(data_.data() + l.offset, 1, l.length, out) != l.length) fail("write failed", name);
        lines_.clear();
        data_.clear();
        used_ = 0;
    }

    std::string makeTemp(FILE** out) {
        std::string pattern = gTempDir + "/sortXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) fail("cannot create temporary file", name.data());
        temps_.push_back(name.data());
        *out = fdopen(fd, "w");
        if (!*out) {
            close(fd);
            fail("cannot create temporary file", name.data());
        }
        return name.data();
    }

    void spill() {
        FILE* out = nullptr;
        const std::string name = makeTemp(&out);
        open_.push_back(out);
        writeBuffer(out, name.c_str());
        open_.pop_back();
        if (fclose(out) != 0) fail("close failed", name.c_str());
        runs_.push_back(name);
    }

    FILE* openOutput(const char* outfile) {
        if (isStdio(outfile)) return stdout;
        FILE* out = fopen(outfile, "w");
        if (!out) fail("open failed", outfile);
        open_.push_back(out);
        return out;
    }

    void closeOutput(FILE* out, const char* outfile) {
        if (out == stdout) {
            if (fflush(stdout) != 0) fail("write failed", outfile);
            return;
        }
        open_.erase(std::find(open_.begin(), open_.end(), out));
        if (fclose(out) != 0) fail("close failed", outfile);
    }

    void removeTemp(const std::string& name) {
        unlink(name.c_str());
        temps_.erase(std::find(temps_.begin(), temps_.end(), name));
    }

    // Merges runs [first, last) into out; each run is removed once read.
    void mergeGroup(size_t first, size_t last, FILE* out, const char* outName) {
        struct Source {
            FILE* f;
            std::string name;
            char* line = nullptr;
            size_t cap = 0;
            ssize_t len = 0;
        };
        std::vector<Source> src;
        auto advance = [&](Source& s) {
            s.len = getline(&s.line, &s.cap, s.f);
            if (s.len < 0 && ferror(s.f)) fail("read failed", s.name.c_str());
        };
        struct Cleanup {
            std::vector<Source>& s;
            ~Cleanup() {
                for (Source& x : s) free(x.line);
            }
        } cleanup{src};
        src.reserve(last - first);
        for (size_t i = first; i < last; ++i) {
            FILE* f = fopen(runs_[i].c_str(), "r");
            if (!f) fail("open failed", runs_[i].c_str());
            open_.push_back(f);
            src.push_back(Source{f, runs_[i]});
            advance(src.back());
        }
        for (;;) {
            Source* best = nullptr;
            for (Source& s : src) {
                if (s.len <= 0) continue;
                // Strictly smaller only: ties go to the earlier run.
                if (!best || compareBytes(s.line, static_cast<size_t>(s.len) - 1, best->line,
                                          static_cast<size_t>(best->len) - 1) < 0)
                    best = &s;
            }
            if (!best) break;
            if (fwrite(best->line, 1, static_cast<size_t>(best->len), out) != static_cast<size_t>(best->len))
                fail("write failed", outName);
            advance(*best);
        }
        for (Source& s : src) {
            open_.erase(std::find(open_.begin(), open_.end(), s.f));
            fclose(s.f);
            removeTemp(s.name);
        }
    }

    void merge(const char* outfile) {
        while (runs_.size() > kMergeGroup) {
            std::vector<std::string> next;
            std::vector<std::string> current = runs_;
            for (size_t i = 0; i < current.size(); i += kMergeGroup) {
                const size_t last = std::min(current.size(), i + kMergeGroup);
                FILE* out = nullptr;
                const std::string name = makeTemp(&out);
                open_.push_back(out);
                mergeGroup(i, last, out, name.c_str());
                open_.pop_back();
                if (fclose(out) != 0) fail("close failed", name.c_str());
                next.push_back(name);
            }
            runs_ = next;
        }
        FILE* out = openOutput(outfile);
        mergeGroup(0, runs_.size(), out, outfile);
        closeOutput(out, outfile);
    }

    size_t capacity_ = 0;
    size_t used_ = 0;
    std::string data_;
    std::vector<Line> lines_;
    std::vector<std::string> runs_;   // sorted runs in creation order
    std::vector<std::string> temps_;  // temporary files that exist
    std::vector<FILE*> open_;         // streams to close on failure
};

}  // namespace

double physmem_total() { return 67108864.0; }

double physmem_available() { return physmem_total() / 4; }

void sort_set_default_buffer_size(size_t bytes) { gDefaultOverride = bytes; }

void sort_set_temp_dir(const char* dir) { gTempDir = (dir && *dir) ? dir : "/tmp"; }

int sort(const char* const* files, int nfiles, const char* outfile) {
    try {
        Sorter sorter;
        return sorter.run(files, nfiles, outfile);
    } catch (const SortError&) {
        return -1;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        report(errno, "", "");
        return -1;
    }
}
