#pragma once

#include <QByteArrayList>
#include <QString>

#include <curl/curl.h>

// Owns one libcurl easy handle and the request header list handed to it, so that neither can
// outlive the other. Cleaning the handle up closes its connections, which runs the handle's
// socket callbacks: whatever they point at must outlive the holder.
//
// A handle kept for later exchanges keeps its connections open, and libcurl keeps the socket
// and TLS callbacks' user pointers with each connection, not with the exchange. Those callbacks
// therefore get the holder, which is never moved, and find the exchange it serves now as its
// user (null between exchanges).
class TWapiCurlHandle final {
public:
    // libcurl's global set-up, done once before the first handle, whichever thread comes first;
    // raises EPureError when it fails.
    static void InitializeLibrary();
    // Raises EPureError when libcurl cannot make a handle.
    TWapiCurlHandle();
    ~TWapiCurlHandle();
    TWapiCurlHandle(const TWapiCurlHandle&) = delete;
    TWapiCurlHandle& operator=(const TWapiCurlHandle&) = delete;

    [[nodiscard]] CURL* Get() const noexcept { return fHandle; }

    template <class T>
    [[nodiscard]] CURLcode Set(CURLoption option, T value) noexcept {
        return curl_easy_setopt(fHandle, option, value);
    }
    // Replaces the header lines sent with each request; the list lives as long as the handle.
    [[nodiscard]] CURLcode SetHeaders(const QByteArrayList& lines);
    // Forgets every option of the last exchange (callbacks, credentials, headers), keeping the
    // open connections and the share.
    void Reset() noexcept;

    template <class T>
    [[nodiscard]] T Info(CURLINFO info) const noexcept {
        T value{};
        if (curl_easy_getinfo(fHandle, info, &value) != CURLE_OK)
            return T{};
        return value;
    }

    [[nodiscard]] void* User() const noexcept { return fUser; }
    void SetUser(void* user) noexcept { fUser = user; }
    // "address#port" of the local end of the connection last announced as opened; empty when
    // it closed.
    [[nodiscard]] const QString& ConnectedAddress() const noexcept { return fConnectedAddress; }
    void SetConnectedAddress(const QString& address) { fConnectedAddress = address; }
    // "address#port" of the socket's own end, as libcurl names a connection's local end; empty
    // when the system cannot tell.
    [[nodiscard]] static QString LocalAddressOf(curl_socket_t socket);

private:
    CURL* fHandle = nullptr;
    curl_slist* fHeaders = nullptr;
    void* fUser = nullptr;
    QString fConnectedAddress;
};
