/*
 * Carries an error message and a fatal flag on top of std::logic_error; errors are not fatal
 * unless the two-argument constructor says so.
 */
#include "imql/REVOException.h"

REVOException::REVOException(const std::string& message) : REVOException(message, false) {}

REVOException::REVOException(const std::string& message, bool fatal)
    : std::logic_error(message), m_strErrorMsg(message), m_bFatal(fatal) {}

REVOException::REVOException(const REVOException& other) = default;

REVOException::~REVOException() = default;

const char* REVOException::what() const noexcept { return m_strErrorMsg.c_str(); }
