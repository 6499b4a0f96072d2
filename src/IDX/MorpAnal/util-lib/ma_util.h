// File and memory helpers of the morphological analyser.
//
// Files are opened with the numeric mode codes the dictionary loaders pass
// as literals. Memory blocks carry an 8-byte size header in front of the
// address handed out; the caller owns a block until MemoryDestroy. Nothing
// here ends the process: a failure is a result the caller handles.
// The analyser's console texts go through UTIL_Diagnose to the process-wide
// diagnostics sink. Process-local, no shared state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "share/diagnostics.h"

struct tMEMORY_HEADER {
    uint32_t size;      // bytes usable after the header
    uint32_t item_num;  // not maintained
};
using tMEMORY = void;

enum : uint16_t {
    UTIL_READ = 101,
    UTIL_WRITE = 102,
    UTIL_APPEND = 103,
    UTIL_TEXT = 105,
    UTIL_BINARY = 106,
    UTIL_EXIT_ON_FAIL = 201,
};
enum : int16_t { UTIL_READ_LINE = 301, UTIL_READ_BLOCK = 303 };
enum : int16_t { UTIL_SEEK_SET = 401, UTIL_SEEK_END = 402, UTIL_SEEK_CUR = 403 };
enum : int { MEM_EXIT_ON_FAIL = 201, MEM_RETURN_ON_FAIL = 202 };

// 1 when open. Exec mode 201 used to end the process on a failed open; the
// failure is reported on standard error and returned as 0 instead.
uint16_t UTIL_FileOpen(const char* name, uint16_t mode, uint16_t exec_mode, uint16_t file_mode, FILE** out);
void UTIL_FileClose(FILE* stream);
// 303: 1 when `size` bytes were read, else 0. 301: one line (0 at the end).
int UTIL_FileRead(FILE* stream, void* buffer, int16_t mode, int size);
int UTIL_FileSeek(FILE* stream, long offset, int16_t origin);

tMEMORY* MemoryCreate(uint32_t bytes, int mode);
void MemoryDestroy(tMEMORY* block);
tMEMORY* MemoryMove(void* dest, const void* src, uint32_t bytes);
// Grows the block by `bytes`. Null when it cannot grow; the old block is
// then still valid and still the caller's.
tMEMORY* MemoryAppend(tMEMORY* block, uint32_t bytes);

// A printf-formatted text, line ends included, to the diagnostics sink.
void UTIL_Diagnose(DiagStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
