// Dictionary file access by mode code.
#include <cstring>

#include "ma_util.h"

// Maps the numeric mode codes onto stdio calls and reports results as small integers. Opening sets
// the stream to null on failure; closing accepts that null, while reading and seeking need an open
// stream.
uint16_t UTIL_FileOpen(const char* name, uint16_t mode, uint16_t exec_mode, uint16_t file_mode, FILE** out) {
    char m[4] = {0, 0, 0, 0};
    switch (mode) {
        case UTIL_READ: m[0] = 'r'; break;
        case UTIL_WRITE: m[0] = 'w'; break;
        case UTIL_APPEND: m[0] = 'a'; break;
        default: *out = nullptr; return 0;
    }
    // glibc ignores "t"; it is kept only for the meaning of the code.
    if (file_mode == UTIL_BINARY) m[1] = 'b';
    *out = fopen(name, m);
    if (*out) return 1;
    if (exec_mode == UTIL_EXIT_ON_FAIL) UTIL_Diagnose(DiagStream::Err, "[ERROR] cannot open %s\n", name);
    return 0;
}

void UTIL_FileClose(FILE* stream) {
    if (stream) fclose(stream);
}

int UTIL_FileRead(FILE* stream, void* buffer, int16_t mode, int size) {
    if (mode == UTIL_READ_BLOCK) {
        // An empty block counts as read, but a line read needs room for at least the terminator.
        if (size <= 0) return 1;
        return fread(buffer, 1, size_t(size), stream) == size_t(size) ? 1 : 0;
    }
    if (mode == UTIL_READ_LINE) {
        if (size <= 0) return 0;
        return fgets(static_cast<char*>(buffer), size, stream) ? 1 : 0;
    }
    return -1;
}

int UTIL_FileSeek(FILE* stream, long offset, int16_t origin) {
    // An origin code other than the end and current ones counts from the start of the file.
    int whence = origin == UTIL_SEEK_END ? SEEK_END : origin == UTIL_SEEK_CUR ? SEEK_CUR : SEEK_SET;
    fseek(stream, offset, whence);
    return 1;
}
