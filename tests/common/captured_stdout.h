// What a call writes to std::cout, captured for a test. Not for threads.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

template <typename F>
std::string CapturedStdout(F f) {
    std::ostringstream buf;
    std::streambuf* old = std::cout.rdbuf(buf.rdbuf());
    f();
    std::cout.rdbuf(old);
    return buf.str();
}
