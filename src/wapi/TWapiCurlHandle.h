#pragma once

#include <QByteArrayList>

#include <curl/curl.h>

// Owns one libcurl easy handle and the request header list handed to it, so that neither can
// outlive the other. Cleaning the handle up closes its connections, which runs the handle's
// socket callbacks: whatever they point at must outlive the holder.
class TWapiCurlHandle final {
public:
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

    template <class T>
    [[nodiscard]] T Info(CURLINFO info) const noexcept {
        T value{};
        if (curl_easy_getinfo(fHandle, info, &value) != CURLE_OK)
            return T{};
        return value;
    }

private:
    CURL* fHandle = nullptr;
    curl_slist* fHeaders = nullptr;
};
