// Base64 (standard alphabet, '=' padding) on one line, with a lenient
// decoder: the first byte outside the alphabet ends the text, padding is
// neither required nor checked, nothing is ever reported as an error.
//
// Constant tables only: safe to call from any thread. The buffer functions
// write into caller-owned buffers sized by the _len functions.
#pragma once

#include <string>
#include <string_view>

// ((n + 2) / 3) * 4 + 1: the encoded length plus the NUL.
int ap_base64encode_len(int len);
// Characters written, not counting the NUL that follows them.
int ap_base64encode_binary(char* encoded, const unsigned char* data, int len);
int ap_base64encode(char* encoded, const char* data, int len);

// ((v + 3) / 4) * 3 + 1, v being the leading alphabet characters.
int ap_base64decode_len(const char* encoded);
// Bytes written.
int ap_base64decode_binary(unsigned char* decoded, const char* encoded);
// As above, with a NUL written after the bytes.
int ap_base64decode(char* decoded, const char* encoded);

// The output becomes the encoding of all input bytes; returns
// ap_base64encode_len(input.size()).
int ap_base64encode_string(std::string& output, const std::string& input);
// The output becomes the decoded bytes; returns their number. The input
// may view the output itself.
int ap_base64decode_string(std::string& output, std::string_view input);
