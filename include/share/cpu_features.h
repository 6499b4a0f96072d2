// What the processor offers beyond the build's baseline, asked once per
// process: code with a wider path (AVX2, SSSE3, POPCNT) takes it only where these
// say so. x86 only; the answers are constants after the first call and
// safe to read from any thread.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

inline bool CpuHasSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

inline bool CpuHasPopcnt() {
    static const bool have = __builtin_cpu_supports("popcnt");
    return have;
}

inline bool CpuHasAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif
