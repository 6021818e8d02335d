/*
 * Lends libcurl easy handles one exchange at a time, reusing the most recently returned idle one.
 * It lazily creates a single share object that carries TLS sessions and DNS entries between
 * handles under a lock for each kind of data. fMutex guards the idle list, the share pointer and
 * one pending early connection. Handles are reset before they are kept, and at most
 * kMaxIdleHandles stay idle.
 */
#include "TWapiConnectionPool.h"

#include "EPureException.h"
#include "TWapiCurlHandle.h"
#include "WapiRequestWire.h"

using namespace Qt::Literals::StringLiterals;

TWapiConnectionPool::~TWapiConnectionPool() {
    // The handles leave the share before it goes; no exchange holds one any more, since each
    // holds the pool.
    fIdle.clear();
    if (fShare)
        curl_share_cleanup(fShare);
}

std::shared_ptr<TWapiConnectionPool> TWapiConnectionPool::Create() {
    return std::make_shared<TWapiConnectionPool>();
}

std::unique_ptr<TWapiCurlHandle> TWapiConnectionPool::Take() {
    CURLSH* share = nullptr;
    {
        const std::scoped_lock lock(fMutex);
        if (!fIdle.empty()) {
            std::unique_ptr<TWapiCurlHandle> handle = std::move(fIdle.back());
            fIdle.pop_back();
            return handle;
        }
        // The share is fetched under the lock so that two threads cannot both create one; the new
        // handle is built after the lock is released.
        share = Share();
    }
    auto handle = std::make_unique<TWapiCurlHandle>();
    if (handle->Set(CURLOPT_SHARE, share) != CURLE_OK)
        throw EPureError(u"libcurl cannot share the connection data"_s);
    return handle;
}

void TWapiConnectionPool::Return(std::unique_ptr<TWapiCurlHandle> handle) {
    if (!handle)
        return;
    handle->Reset();
    // Clearing the user keeps the callbacks of still-open connections from reaching an exchange
    // that is over.
    handle->SetUser(nullptr);
    const std::scoped_lock lock(fMutex);
    // With four handles already idle, a fifth is not pushed.
    if (fIdle.size() < kMaxIdleHandles)
        fIdle.push_back(std::move(handle));
    // A surplus handle closes its connections as the parameter goes, after the lock.
}

void TWapiConnectionPool::ConnectEarly(const QString& url, std::chrono::milliseconds timeout) {
    const std::optional<TWapiOrigin> origin = WapiOriginOf(url);
    if (!origin)
        return;
    std::unique_ptr<TWapiEarlyConnection> early =
        TWapiEarlyConnection::Start(origin->host, origin->port.toInt(), timeout);
    const std::scoped_lock lock(fMutex);
    // A second call replaces, and thereby destroys, an earlier pending early connection, which
    // closes its socket.
    fEarly = std::move(early);
}

std::unique_ptr<TWapiEarlyConnection> TWapiConnectionPool::TakeEarlyConnection() {
    const std::scoped_lock lock(fMutex);
    // Moving out leaves fEarly null, so only the first caller receives the connection.
    return std::move(fEarly);
}

CURLSH* TWapiConnectionPool::Share() {
    if (fShare)
        return fShare;
    // A handle first: it sets libcurl up, which the share needs.
    const TWapiCurlHandle setUp;
    CURLSH* share = curl_share_init();
    if (!share)
        throw EPureError(u"libcurl cannot create a share"_s);
    if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &TWapiConnectionPool::Lock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &TWapiConnectionPool::Unlock) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK ||
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
        curl_share_cleanup(share);
        throw EPureError(u"libcurl cannot share TLS sessions and host names"_s);
    }
    fShare = share;
    return fShare;
}

void TWapiConnectionPool::Lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    auto* self = static_cast<TWapiConnectionPool*>(pool);
    // libcurl passes the kind of data; values outside the array are ignored rather than used as an
    // index.
    if (data >= 0 && std::size_t(data) < self->fLocks.size())
        self->fLocks[std::size_t(data)].lock();
}

void TWapiConnectionPool::Unlock(CURL*, curl_lock_data data, void* pool) {
    auto* self = static_cast<TWapiConnectionPool*>(pool);
    if (data >= 0 && std::size_t(data) < self->fLocks.size())
        self->fLocks[std::size_t(data)].unlock();
}
