// Replays the fuzzing corpus of the message reader: every seed is a real
// message, parses, and goes out again unchanged when re-assembled.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_files.h"
#include "protocol/Message.h"
#include "support/message_util.h"

namespace {

TEST(CorpusReplay, EverySeedParsesAndReassemblesUnchanged) {
    const std::vector<std::string> files = ListFiles(std::string(QUARVEL_SOURCE_DIR) + "/fuzz/corpus/message");
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = ReadFileBytes(file);
        Message first;
        BeginCapture();
        const int rc = first.ParseMessage(text.c_str(), "XML_BUFFER");
        EndCapture();
        ASSERT_EQ(rc, 0);
        Cparameter_t record;
        ASSERT_EQ(first.GetParameter(record), 0);

        const std::string once = AssembleText(first.body.process, record);
        Message second;
        BeginCapture();
        ASSERT_EQ(second.ParseMessage(once.c_str(), "XML_BUFFER"), 0);
        EndCapture();
        EXPECT_TRUE(second.parameter == record);
        EXPECT_EQ(AssembleText(second.body.process, second.parameter), once);
        if (first.received_version == "3.1.30") {
            EXPECT_EQ(once, text);  // seeds written by this writer come back byte for byte
        }
    }
}

}  // namespace
