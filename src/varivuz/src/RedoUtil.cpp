/*
 * Returns a lower-cased copy, leaving the caller's own string unchanged.
 */
#include "varivuz/RedoUtil.h"

#include "share/string_util.h"

std::string RedoUtil::StrToLower(std::string text) {
    StringUtil::ToLowerCase(text);
    return text;
}
