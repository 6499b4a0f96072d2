// highlight_example: its command line and a server that cannot be reached
// (the demo runs it against a live server).
#include <gtest/gtest.h>

#include "support/run_tool.h"

namespace {
const std::string kExample = QUARVEL_BUILD_DIR "/examples/highlight_example";
}

TEST(HighlightExample, UsageAndAServerThatDoesNotAnswer) {
    const ToolResult usage = RunTool({kExample});
    EXPECT_EQ(usage.status, 255);
    EXPECT_EQ(usage.out, "Usage: " + kExample + " <set_id>\n");
    EXPECT_EQ(RunTool({kExample, "1", "2"}).status, 255);

    // Nothing listens on 127.0.0.1:40000 in the tests: the connection fails.
    const ToolResult down = RunTool({kExample, "1"});
    EXPECT_EQ(down.status, 255);
    EXPECT_TRUE(down.out == "ERROR : Connect Failure(-1001)\n" || down.out == "ERROR : Server maybe Busy(-1010)\n")
        << down.out;
}
