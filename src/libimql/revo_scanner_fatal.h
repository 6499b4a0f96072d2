// A fatal error of the generated scanner (its buffer cannot be had) ends
// the parse, not the process: the scanner throws, parse() catches it and
// reports the statement as failed with the scanner's message.
#pragma once

#include <stdexcept>

class RevoScannerFatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void revoScannerFatal(const char* message) { throw RevoScannerFatal(message); }
