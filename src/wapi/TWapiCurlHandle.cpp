#include "TWapiCurlHandle.h"

#include "EPureException.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// libcurl's global set-up must happen once before the first handle, whichever thread makes it.
void InitializeCurlOnce() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw EPureError(u"libcurl initialization failed: %s", curl_easy_strerror(result));
}

} // namespace

TWapiCurlHandle::TWapiCurlHandle() {
    InitializeCurlOnce();
    fHandle = curl_easy_init();
    if (!fHandle)
        throw EPureError(u"libcurl cannot create a handle"_s);
}

TWapiCurlHandle::~TWapiCurlHandle() {
    curl_easy_cleanup(fHandle);
    curl_slist_free_all(fHeaders);
}

void TWapiCurlHandle::Reset() noexcept {
    curl_easy_reset(fHandle);
    curl_slist_free_all(fHeaders);
    fHeaders = nullptr;
}

CURLcode TWapiCurlHandle::SetHeaders(const QByteArrayList& lines) {
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines) {
        curl_slist* extended = curl_slist_append(list, line.constData());
        if (!extended) {
            curl_slist_free_all(list);
            return CURLE_OUT_OF_MEMORY;
        }
        list = extended;
    }
    const CURLcode result = curl_easy_setopt(fHandle, CURLOPT_HTTPHEADER, list);
    if (result != CURLE_OK) {
        curl_slist_free_all(list);
        return result;
    }
    curl_slist_free_all(fHeaders);
    fHeaders = list;
    return CURLE_OK;
}
