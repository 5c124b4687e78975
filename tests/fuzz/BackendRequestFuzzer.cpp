// libFuzzer target: arbitrary bytes as what one client connection sends to
// the backend (request lines, headers, framings, bodies; several requests
// back to back), answered by the real handlers over a real store. Whatever
// arrives, the server must answer with well-formed HTTP and never with an
// internal error.
#include "BackendServer.h"
#include "BackendStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
using namespace Pups::Backend;

// The store grows with every player the inputs create; a fresh one now and
// then keeps memory at what one busy backend would use.
constexpr int INPUTS_PER_STORE = 2000;

struct Backend {
    std::unique_ptr<BackendStore> Store;
    std::unique_ptr<BackendServer> Server;
    int Inputs = 0;

    BackendServer& Fresh() {
        if (!Server || ++Inputs >= INPUTS_PER_STORE) {
            Server.reset();
            Store = std::make_unique<BackendStore>(":memory:");
            ServerOptions options;
            options.MaxBodyBytes = 64 * 1024;
            options.Log = [](const std::string&) {};
            Server = std::make_unique<BackendServer>(*Store, options);
            Inputs = 0;
        }
        return *Server;
    }
};

[[noreturn]] void Fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "%s; the server wrote:\n%.2000s\n", what, output.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Backend backend;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string output = backend.Fresh().Exchange(input);
    for (std::size_t at = output.find("HTTP/1.1 "); at != std::string::npos;
         at = output.find("\r\nHTTP/1.1 ", at + 1)) {
        const std::size_t status = output.find(' ', at) + 1;
        if (output.compare(status, 3, "500") == 0) Fail("an internal error", output);
    }
    if (!output.empty() && output.rfind("HTTP/1.1 ", 0) != 0) Fail("an answer that is not HTTP", output);
    return 0;
}
