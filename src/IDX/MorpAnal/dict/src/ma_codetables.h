// Constant code tables of the analyser, generated at build time by
// src/IDX/gen/codetables/gen_codetables.cpp (see there for their sources).
//   conv_tbl[i]      {KS X 1001 code, Johab code} of the i-th KS X 1001 syllable
//   cnvt_tbl_jaso[i] {KS X 1001 code, analyser code} of jamo 0xA4A1 + i (0: none)
//   jo2wan[c-0x8442] {Johab code, KS X 1001 code (0: none), slot (50000: none)}
//   NoJongIdx[s-51]  slot of the closest preceding syllable without a final
//   HanjaTbl[i]      KS X 1001 code of the reading of the i-th KS X 1001 Hanja
//                    (written by src/IDX/gen/hanja/hanja_gen.cpp)
// Read-only, shared by every thread.
#pragma once

#include <cstdint>

extern const uint16_t conv_tbl[2350][2];
extern const uint16_t cnvt_tbl_jaso[51][2];
extern const uint16_t jo2wan[20342][3];
extern const uint16_t NoJongIdx[2350];
extern const uint16_t HanjaTbl[4888];
