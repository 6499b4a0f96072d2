// The buffer cache the section indexes run in: the size an environment gets
// when a volume's opener builds it, the QUARVEL_DB_CACHE_MB override, and
// DB_CONFIG's precedence, and the small cache a process that only reads
// builds, which a writer that joins it works in. Berkeley DB may round a cache up (by
// a quarter below 500 MB), so sizes are checked as ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/volume_holder.h"
#include "qsm/reading_process.h"
#include "support/qsm_test_volume.h"

namespace {

constexpr std::uint64_t kMB = 1u << 20;

// The cache of a freshly built environment, opened with the variable set
// as given (unset when empty) and, when configLine is not empty, that line
// added to DB_CONFIG.
std::uint64_t cacheOf(DB_ENV* env) {
    u_int32_t gb = 0, bytes = 0;
    int n = 0;
    EXPECT_EQ(env->get_cachesize(env, &gb, &bytes, &n), 0);
    return std::uint64_t(gb) * 1024 * kMB + bytes;
}

std::uint64_t openedCache(bool logging, const std::optional<std::string>& env, const char* configLine = "") {
    TestVolume v;
    EXPECT_EQ(v.created, 0);
    if (*configLine != '\0') {
        std::FILE* f = std::fopen((v.dir.path() + "/DB_CONFIG").c_str(), "a");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return 0;
        std::fputs(configLine, f);
        std::fclose(f);
    }
    if (env)
        ::setenv("QUARVEL_DB_CACHE_MB", env->c_str(), 1);
    else
        ::unsetenv("QUARVEL_DB_CACHE_MB");
    int rc = v.Open(logging);
    ::unsetenv("QUARVEL_DB_CACHE_MB");
    EXPECT_EQ(rc, 0);
    if (rc != 0) return 0;
    return cacheOf(v.q.QDBH.dbenv);
}

// A writer's environment gets the full cache; a process that only reads
// builds one of a megabyte in concurrent-store mode (an export) unless the
// variable or DB_CONFIG sizes it, and the full one in logging mode (a dump),
// whose regions a server may join.
TEST(IndexCache, BuiltEnvironmentGetsItsCacheInBothModes) {
    struct Case {
        const char* name;
        bool reader;
        std::optional<std::string> env;
        const char* configLine;
        std::uint64_t lowMB, highMB;  // [low, high) in concurrent-store mode
        std::uint64_t loggingLowMB, loggingHighMB;
    };
    const Case cases[] = {
        {"default", false, std::nullopt, "", 64, 96, 64, 96},
        {"variable", false, "8", "", 8, 12, 8, 12},
        {"above a gigabyte", false, "1100", "", 1100, 1400, 1100, 1400},
        {"0 leaves Berkeley DB's own", false, "0", "", 0, 1, 0, 1},
        {"DB_CONFIG wins", false, "8", "set_cachesize 0 33554432 1\n", 32, 48, 32, 48},
        {"reader default", true, std::nullopt, "", 1, 2, 64, 96},
        {"reader variable", true, "8", "", 8, 12, 8, 12},
        {"reader 0 leaves Berkeley DB's own", true, "0", "", 0, 1, 0, 1},
        {"reader DB_CONFIG wins", true, std::nullopt, "set_cachesize 0 33554432 1\n", 32, 48, 32, 48},
    };
    for (bool logging : {false, true})
        for (const Case& c : cases) {
            qsm_opens_only_to_read(c.reader);
            const std::uint64_t got = openedCache(logging, c.env, c.configLine);
            qsm_opens_only_to_read(false);
            EXPECT_GE(got, (logging ? c.loggingLowMB : c.lowMB) * kMB) << c.name << (logging ? " logging" : " concurrent");
            EXPECT_LT(got, (logging ? c.loggingHighMB : c.highMB) * kMB) << c.name << (logging ? " logging" : " concurrent");
        }
}

// A value that does not parse is refused by name, not replaced by the
// default: the open fails and says which setting is wrong.
TEST(IndexCache, ValueThatDoesNotParseIsRefused) {
    for (const char* value : {"8x", "-1", " 8", "+8", "1048577", "99999999999999999999"}) {
        TestVolume v;
        ASSERT_EQ(v.created, 0);
        ::setenv("QUARVEL_DB_CACHE_MB", value, 1);
        testing::internal::CaptureStdout();
        const int rc = v.Open(false);
        const std::string out = testing::internal::GetCapturedStdout();
        ::unsetenv("QUARVEL_DB_CACHE_MB");
        EXPECT_NE(rc, 0) << value;
        EXPECT_NE(out.find("QUARVEL_DB_CACHE_MB"), std::string::npos) << value << ": " << out;
    }
}

// A dump or an export holds the volume with the environment it built; a
// writer (or a server, in logging mode) joins it, works in the reader's
// cache (the export's small one, the dump's full one) and writes; the
// volume opens again after both have gone.
TEST(IndexCache, WriterJoinsAReaderBuiltEnvironmentAndWritesInItsCache) {
    for (bool logging : {false, true}) {
        const char* mode = logging ? "logging" : "concurrent";
        TestVolume v;
        ASSERT_EQ(v.created, 0);
        ::unsetenv("QUARVEL_DB_CACHE_MB");
        VolumeHolder reader(v.dir.path(), v.name, logging, true);
        ASSERT_TRUE(reader.ok()) << mode;
        ASSERT_EQ(v.Open(logging), 0) << mode;
        if (logging)
            EXPECT_GE(cacheOf(v.q.QDBH.dbenv), 64 * kMB) << mode;
        else
            EXPECT_LT(cacheOf(v.q.QDBH.dbenv), 2 * kMB) << mode;
        EXPECT_EQ(v.MakeTable("T", SchemaBuilder().Add("BODY", "QSTRING").schema), 0) << mode;
        EXPECT_EQ(v.Close(), 0) << mode;
        EXPECT_EQ(reader.Release(), 0) << mode;
        EXPECT_EQ(v.Open(logging), 0) << mode;
        EXPECT_EQ(v.Close(), 0) << mode;
    }
}

}  // namespace
