#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Pups
{
    struct BackendHttpRequest
    {
        std::string Method = "GET";
        std::string Url;
        std::vector<std::pair<std::string, std::string>> Headers;
        std::string Body;
        std::string ContentType;
        long ConnectTimeoutMs = 10000;
        long TotalTimeoutMs = 30000;
    };

    struct BackendHttpResponse
    {
        /// False when no answer came (no connection, time-out...); see Error.
        bool Completed = false;
        std::string Error;
        long Status = 0;
        std::string Reason;
        std::string Body;

        bool IsSuccess() const { return Completed && Status >= 200 && Status < 300; }
    };

    /// One blocking transfer; call it off the main thread. Never throws.
    BackendHttpResponse PerformBackendRequest(const BackendHttpRequest& request);
}
