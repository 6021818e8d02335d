/*
 * Wraps one easy handle together with its header list, initialising libcurl globally once on the
 * first construction, and formats a socket's local endpoint as address#port.
 */
#include "TWapiCurlHandle.h"

#include "EPureException.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

void TWapiCurlHandle::InitializeLibrary() {
    // The static runs curl_global_init only once; later calls throw again on the same stored
    // failure.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw EPureError(u"libcurl initialization failed: %s", curl_easy_strerror(result));
}

TWapiCurlHandle::TWapiCurlHandle() {
    InitializeLibrary();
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
    // The reset clears CURLOPT_HTTPHEADER, so the old list can be freed.
    curl_slist_free_all(fHeaders);
    fHeaders = nullptr;
}

CURLcode TWapiCurlHandle::SetHeaders(const QByteArrayList& lines) {
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines) {
        curl_slist* extended = curl_slist_append(list, line.constData());
        // When an append fails, the partial list is freed and the previous headers stay in force.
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
    // The old list is freed only after libcurl points at the new one, since the handle keeps
    // referring to whichever list was set last.
    curl_slist_free_all(fHeaders);
    fHeaders = list;
    return CURLE_OK;
}

QString TWapiCurlHandle::LocalAddressOf(curl_socket_t socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return QString();
    char text[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (address.ss_family == AF_INET) {
        const auto* ip4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &ip4->sin_addr, text, sizeof(text));
        port = ntohs(ip4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* ip6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &ip6->sin6_addr, text, sizeof(text));
        port = ntohs(ip6->sin6_port);
    } else {
        return QString();
    }
    return QString::fromLatin1(text) + u'#' + QString::number(port);
}
