#pragma once

#include "TWapiEarlyConnection.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>

class TWapiCurlHandle;

// The connections, TLS sessions and resolved host names that the exchanges of one client
// share, so that a session's calls pay for TCP and TLS set-up once instead of on every call.
//
// libcurl shares a connection cache between threads only when they never run at the same
// time, and the web calls run on worker threads that may overlap. So the open connections stay
// with easy handles that are lent to one exchange at a time: an exchange takes the handle
// returned last (its connection is the warmest), or a new one when all are lent. The TLS
// session cache and the DNS cache live in one libcurl share object with a lock for each kind
// of data, so that a connection opened by any handle resumes the TLS session of another.
//
// libcurl matches a kept connection to the next request by its host, port, scheme and proxy,
// so a connection made through one proxy is never used for another route. Every exchange that
// uses the pool holds it (std::shared_ptr): a worker that outlives its caller never uses a
// freed pool. Any thread, any time.
class TWapiConnectionPool final {
public:
    // How many idle handles are kept; more are closed when returned.
    static constexpr std::size_t kMaxIdleHandles = 4;

    TWapiConnectionPool() = default;
    ~TWapiConnectionPool();
    TWapiConnectionPool(const TWapiConnectionPool&) = delete;
    TWapiConnectionPool& operator=(const TWapiConnectionPool&) = delete;

    [[nodiscard]] static std::shared_ptr<TWapiConnectionPool> Create();

    // A handle for one exchange, with the share set: the idle one returned last, or a new one.
    // Raises EPureError when libcurl cannot make a handle or the share.
    [[nodiscard]] std::unique_ptr<TWapiCurlHandle> Take();
    // Keeps the handle with its open connections for a later exchange, its options reset. Only
    // a handle whose exchange ended with a whole response comes back; one that was cancelled or
    // failed is destroyed instead, which closes its connections, so that no connection in an
    // unknown state is ever used again.
    void Return(std::unique_ptr<TWapiCurlHandle> handle);

    // Starts the TCP connection for the first exchange to url over a direct route (see
    // TWapiEarlyConnection); only the caller knows that the route is direct. Nothing happens for
    // a URL without host.
    void ConnectEarly(const QString& url, std::chrono::milliseconds timeout);
    // The early connection, for the first exchange that asks; null after that or without one.
    [[nodiscard]] std::unique_ptr<TWapiEarlyConnection> TakeEarlyConnection();

private:
    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* pool);
    static void Unlock(CURL* handle, curl_lock_data data, void* pool);
    [[nodiscard]] CURLSH* Share(); // made on first use, under fMutex

    // One lock for each kind of shared data, as libcurl asks.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> fLocks;
    std::mutex fMutex; // guards the three below
    CURLSH* fShare = nullptr;
    std::vector<std::unique_ptr<TWapiCurlHandle>> fIdle;
    std::unique_ptr<TWapiEarlyConnection> fEarly;
};
