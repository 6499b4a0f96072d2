// The exception of the REVO subsystem: validation and post-processing throw
// it with a message for the client; the request execution catches it.
#pragma once

#include <stdexcept>
#include <string>

class REVOException : public std::logic_error {
public:
    explicit REVOException(const std::string& message);
    REVOException(const std::string& message, bool fatal);
    REVOException(const REVOException& other);
    ~REVOException() override;

    const char* what() const noexcept override;
    bool isFatal() const { return m_bFatal; }

private:
    std::string m_strErrorMsg;
    bool m_bFatal;
};
