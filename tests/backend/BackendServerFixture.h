/*
 * Runs a server inside the test's own process over a store the test holds too, so a test can send
 * requests by HTTP and check the outcome in the store directly.
 */
#pragma once

#include "BackendServer.h"
#include "BackendTestSupport.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BackendTest {
// A real server on a free loopback port over a database of its own.
class BackendServerTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the server goes before the log, the store and the
    // file it works on.
    TempDatabase db;
    Pups::Backend::BackendStore store{db.File()};
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<Pups::Backend::BackendServer> server;

    void Start(Pups::Backend::ServerOptions options = {}) {
        // Replaces any port the test set; Client() asks the server for the one it got.
        options.Port = 0;
        options.Log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        server = std::make_unique<Pups::Backend::BackendServer>(store, options);
        ASSERT_TRUE(server->Start());
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_read_timeout(5, 0);
        return client;
    }

    std::vector<std::string> Lines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }
};
} // namespace BackendTest
