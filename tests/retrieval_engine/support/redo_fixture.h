// A small volume for the engine object's tests: table BOOK (primary key ID)
// and table PAPER of one schema, table NOTE of another, a registry over
// them and a result-set store, installed as the process-wide objects for
// the test and reset afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/shipped_dictionaries.h"
#include "common/test_files.h"
#include "protocol/ObjectClasses.h"
#include "stores/mem_m.h"
#include "stores/set_m.h"
#include "support/engine_volume.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"

namespace engine_test {

extern const char* const kRedoSchemas;

class RedoTest : public ::testing::Test {
protected:
    RedoTest() : vol(kRedoSchemas) {}
    // A volume of other tables.
    explicit RedoTest(const char* schemas) : vol(schemas) {}
    void SetUp() override;
    void TearDown() override;
    // Appends to a table and refreshes the registry's counts.
    void add(const std::string& table, const std::vector<std::pair<std::string, std::string>>& doc);
    short tid(const std::string& table);
    // Stores hits under a key and answers the set number.
    q_rec_t store(const std::string& key, const std::vector<set_post_t>& hits);
    // Adds table PAPERS (BODY indexed by token; AU, JOB and TOPIC stored
    // only) and makes TOPIC the registry's topic section.
    void MakePapersTable();

    EngineVolume vol;
    TempDir setDir;
    std::unique_ptr<VadeZuvido> reg;
    std::unique_ptr<set_m> sets;
    Redo redo;
};

// A RedoTest whose suite loads the shipped dictionaries (similar documents
// are found through the analysed words) under a key base of its own: kBase
// plus a slot of the process's own.
template <int kBase>
class ShippedDictionaryRedoTest : public RedoTest {
protected:
    static int KeyBase() { return kBase + (getpid() % 0x7FFF) * 0x200; }
    static void SetUpTestSuite() { ASSERT_EQ(shipped_dictionaries::Load(KeyBase()), 0); }
    static void TearDownTestSuite() { shipped_dictionaries::Unload(KeyBase()); }
};

// The record as a client reads it from the answer `process`: assembled
// into a message and parsed back.
Cparameter_t ThroughMessage(const std::string& process, const Cparameter_t& record);

// V and W of BOOK held in the memory store with values of their own
// ("mV1" .. "mV4", "mW1" .. "mW4"), so a reader's source shows; the second
// document's W slot holds the too-long mark "@". load() installs the store
// as the process-wide one; the destructor takes it away again.
class BookMemorySections {
public:
    void load();
    ~BookMemorySections();
    TempDir dir;
    std::unique_ptr<memory_db> mem;
};

}  // namespace engine_test
