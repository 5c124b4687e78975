/*
 * Turns one request record into one blocking libcurl transfer and hands back a response record.
 * The settings go onto a fresh handle, then libcurl calls the two callbacks while it runs, and
 * they write the body and the reason phrase straight into the response. Failure is told through
 * the result: Error is filled and Completed stays false. An HTTP answer of whatever code, 404
 * included, counts as completed.
 */
#include "online/BackendHttp.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace Pups
{
    namespace
    {
        // libcurl may deliver the body in several pieces, so each is appended; returning a count
        // other than the bytes received would make it abort the transfer.
        std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* out)
        {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        }

        // Keeps the reason phrase of the last status line (redirects and 100-continue
        // bring more than one).
        std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* out)
        {
            const std::string line(data, size * count);
            if (line.rfind("HTTP/", 0) == 0)
            {
                std::string reason;
                const auto first = line.find(' ');
                // The phrase follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found".
                // Without a second space the reason becomes empty, which also clears the one of an
                // earlier status line.
                const auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
                if (second != std::string::npos)
                    reason = line.substr(second + 1);
                while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
                    reason.pop_back();
                *static_cast<std::string*>(out) = reason;
            }
            return size * count;
        }
    }

    BackendHttpResponse PerformBackendRequest(const BackendHttpRequest& request)
    {
        static std::once_flag initialised;
        // Global set-up must be finished before a handle is made; call_once makes other threads
        // wait for it.
        std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        BackendHttpResponse response;
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl)
        {
            response.Error = "cannot create a transfer";
            return response;
        }
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.Headers)
            headers = curl_slist_append(headers, (name + ": " + value).c_str());
        if (!request.ContentType.empty())
            headers = curl_slist_append(headers, ("Content-Type: " + request.ContentType).c_str());
        // No "Expect: 100-continue" round trip for small bodies.
        headers = curl_slist_append(headers, "Expect:");
        // libcurl keeps only the pointer to this list, so it has to live until the transfer has
        // ended.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, request.Url.c_str());
        // Transfers run on worker threads: no signals, so resolver time-outs cannot
        // hit another thread.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, request.ConnectTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.TotalTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.Body);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReadHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.Reason);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        if (request.Method == "POST")
        {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            // The body is not copied, so the request must outlive the transfer; the explicit size
            // lets it contain zero bytes.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.Body.data());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        }
        else
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);

        const CURLcode code = curl_easy_perform(handle);
        if (code != CURLE_OK)
        {
            response.Error = curl_easy_strerror(code);
            // A transfer that broke off midway may already have delivered part of the body.
            response.Body.clear();
            return response;
        }
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.Status);
        response.Completed = true;
        return response;
    }
}
