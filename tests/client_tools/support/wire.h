// The wire text of a request or answer as a client sends it.
#pragma once

#include <cstdlib>
#include <string>

#include "protocol/Message.h"

// What the message writes of the record under its name, handed over.
inline std::string AssembledText(Message& m, const Cparameter_t& record) {
    m.AssembleMessage(record);
    char* text = nullptr;
    m.GetOutdata(text);
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}

inline std::string WireText(const std::string& name, const Cparameter_t& record) {
    Message m;
    m.body.process = name;
    return AssembledText(m, record);
}
