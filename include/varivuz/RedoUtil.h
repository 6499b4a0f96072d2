// Small text helpers of the retrieval engine. Stateless; any thread.
#pragma once

#include <string>

class RedoUtil {
public:
    // Every ASCII letter lower-cased (as tolower in the POSIX locale); other
    // bytes, UTF-8 included, unchanged.
    static std::string StrToLower(std::string text);
};
