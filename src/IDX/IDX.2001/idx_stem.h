// English suffix stemmer of the indexer: Porter's steps 1a to 5b, with this
// system's own choices (y is a vowel after a vowel, British endings, "sion"
// and "tion" removed whole, suffixes never match a whole word). Works on
// bytes; stateless.
#pragma once

// Stems the first *length bytes of the NUL-terminated word in place; sets
// *length to the stem's length and NUL-terminates the stem.
void IDX_strip_affixes(char* word, int* length);
