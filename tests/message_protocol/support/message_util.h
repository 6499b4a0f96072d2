// Helpers shared by the message tests: assemble a record under a Process
// name, parse a text, and capture what the readers print. Returned texts
// are the caller's copies; nothing is shared between tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "protocol/Message.h"

inline std::string AssembleText(const std::string& process, const Cparameter_t& record) {
    Message m;
    m.body.process = process;
    m.AssembleMessage(record);
    char* text = nullptr;
    m.GetOutdata(text);
    std::string s(text);
    std::free(text);
    return s;
}

// The whole message around an <Object> body, for hand-written cases.
inline std::string Wrap(const std::string& process, const std::string& object) {
    return "<Message><Header><Version>3.1.30</Version></Header><Body><Process>" + process + "</Process><Object>" +
           object + "</Object></Body></Message>";
}

inline void BeginCapture() { testing::internal::CaptureStdout(); }
inline std::string EndCapture() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
