#pragma once

#include "BackendServer.h"
#include "BackendStore.h"
#include "BackendTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BackendTest {
// The same tests against each engine: the parameter is "sqlite" or "postgresql".
class EngineTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    // Another database of the engine, empty.
    std::string NewAddress();
    // A second store on the same database, as a second server process has.
    std::unique_ptr<Pups::Backend::BackendStore> OpenAgain() const;

    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000));
    std::vector<std::unique_ptr<TempDatabase>> files;
    std::string address;
    std::unique_ptr<Pups::Backend::BackendStore> store;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

struct Exchange {
    int Status = 0;
    std::string Body;
};

// The endpoint scenario: every endpoint of the server, in the order a game
// would use them, with the answers it must give; run over HTTP on a store.
std::vector<Exchange> RunScenario(Pups::Backend::BackendStore& store);
} // namespace BackendTest
