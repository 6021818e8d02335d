#include "TWapiCurlHandle.h"
#include "TWapiExchange.h"
#include "WapiLogMasking.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One log line, without the line break libcurl ends its texts with.
QString OneLine(const QString& text) {
    return WapiOneLine(text).trimmed();
}

// The TLS status texts among libcurl's informational lines.
bool IsTlsText(const QString& text) {
    static const QStringList prefixes = {u"TLS"_s,          u"SSL"_s,
                                         u"ALPN"_s,         u"CAfile"_s,
                                         u"CApath"_s,       u"Server certificate"_s,
                                         u"subject:"_s,     u"start date:"_s,
                                         u"expire date:"_s, u"subjectAltName"_s,
                                         u"issuer:"_s,      u"successfully set certificate"_s};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return text.startsWith(prefix); });
}

} // namespace

size_t TWapiExchange::OnHeader(char* data, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    const size_t length = size * count;
    return self->Guarded(
        [&]() -> size_t {
            self->fCollector.AddHeaderLine(QByteArrayView(data, qsizetype(length)));
            return length;
        },
        size_t(0));
}

size_t TWapiExchange::OnWrite(char* data, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    const size_t length = size * count;
    return self->Guarded(
        [&]() -> size_t {
            if (!self->fReceivingBegun) {
                self->fReceivingBegun = true;
                const curl_off_t announced =
                    self->fHandle->Info<curl_off_t>(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
                self->fReceivingTotal = announced > 0 ? announced : 0;
                const long status = self->fHandle->Info<long>(CURLINFO_RESPONSE_CODE);
                if (!self->fCollector.BeginBody(int(status), self->fReceivingTotal))
                    return 0;
                if (self->Report(dfReceiving, self->fReceivingTotal, 0))
                    return 0;
            }
            if (!self->fCollector.AddBody(QByteArrayView(data, qsizetype(length))))
                return 0;
            if (self->Report(dfReceiving, self->fReceivingTotal, self->fCollector.Received()))
                return 0;
            return length;
        },
        size_t(0));
}

size_t TWapiExchange::OnRead(char* buffer, size_t size, size_t count, void* exchange) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    return self->Guarded(
        [&]() -> size_t {
            if (!self->fBody)
                return 0;
            const qint64 total = self->fBody->size();
            if (!self->fSendingBegun) {
                self->fSendingBegun = true;
                if (self->Report(dfSending, total, 0))
                    return CURL_READFUNC_ABORT;
            }
            const qint64 length = std::min<qint64>(total - self->fSent, qint64(size * count));
            if (length <= 0)
                return 0;
            std::memcpy(buffer, self->fBody->constData() + self->fSent, size_t(length));
            self->fSent += length;
            if (self->Report(dfSending, total, self->fSent))
                return CURL_READFUNC_ABORT;
            return size_t(length);
        },
        size_t(CURL_READFUNC_ABORT));
}

// libcurl rewinds the body when it has to send it again, as after a connection it could not reuse.
int TWapiExchange::OnSeek(void* exchange, curl_off_t offset, int origin) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    if (!self->fBody || origin != SEEK_SET || offset < 0 || offset > self->fBody->size())
        return CURL_SEEKFUNC_CANTSEEK;
    self->fSent = offset;
    return CURL_SEEKFUNC_OK;
}

// Ends an exchange whose callback failed where the failing callback could not stop libcurl.
int TWapiExchange::OnTransferInfo(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    return self->fPendingException || self->fCanceled ? 1 : 0;
}

// Called once a connection is ready for a request, new or reused; only a new one is announced.
// A connection is known by its local address, which the socket callback can ask the system for.
int TWapiExchange::OnPrerequest(void* exchange, char*, char* localAddress, int, int localPort) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    return self->Guarded(
        [&] {
            const QString local = QString::fromLatin1(localAddress) + u'#' + QString::number(localPort);
            if (local != self->fHandle->ConnectedAddress()) {
                self->fHandle->SetConnectedAddress(local);
                self->Line(llProgress, false, u"HTTP: Connect"_s);
                const auto* tls = self->fHandle->Info<curl_tlssessioninfo*>(CURLINFO_TLS_SSL_PTR);
                if (tls && tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals &&
                    SSL_session_reused(static_cast<SSL*>(tls->internals)) == 1)
                    self->Line(llInfo, false, u"SSL: Session resumed"_s);
            }
            return int(CURL_PREREQFUNC_OK);
        },
        int(CURL_PREREQFUNC_ABORT));
}

// Runs whenever libcurl closes a connection of the handle, also between exchanges of a pool
// (then nothing is logged: no exchange is there to tell).
int TWapiExchange::OnCloseSocket(void* curlHandle, curl_socket_t socket) {
    auto* handle = static_cast<TWapiCurlHandle*>(curlHandle);
    const bool connected = !handle->ConnectedAddress().isEmpty() &&
                           TWapiCurlHandle::LocalAddressOf(socket) == handle->ConnectedAddress();
    const int result = ::close(socket);
    if (connected)
        handle->SetConnectedAddress(QString());
    auto* self = static_cast<TWapiExchange*>(handle->User());
    if (connected && self) {
        // Logged even after a callback failed: the connection did close.
        try {
            self->Line(llProgress, false, u"HTTP: Disconnect"_s);
        } catch (...) {
            if (!self->fPendingException)
                self->fPendingException = std::current_exception();
        }
    }
    return result;
}

// Gives libcurl the early connection when it is up and reaches the address libcurl chose; any
// other socket is opened as libcurl's own callback would, but not inherited by child processes.
curl_socket_t TWapiExchange::OnOpenSocket(void* exchange, curlsocktype purpose, curl_sockaddr* address) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    if (purpose == CURLSOCKTYPE_IPCXN && self->fEarly) {
        const int early = self->fEarly->TakeIfConnectedTo(&address->addr, address->addrlen);
        self->fEarly.reset();
        if (early >= 0) {
            self->fEarlySocket = early;
            return self->Guarded(
                [&] {
                    self->Line(llDebug, false, u"HTTP: Early connection used"_s);
                    return curl_socket_t(early);
                },
                curl_socket_t(early));
        }
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The early connection is up already: libcurl must not connect it again.
int TWapiExchange::OnSocketOptions(void* exchange, curl_socket_t socket, curlsocktype) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    if (socket == CURL_SOCKET_BAD || socket != self->fEarlySocket)
        return CURL_SOCKOPT_OK;
    self->fEarlySocket = CURL_SOCKET_BAD;
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

int TWapiExchange::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* exchange) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    return self->Guarded(
        [&] {
            const QByteArrayView bytes(data, qsizetype(size));
            switch (type) {
            case CURLINFO_TEXT: {
                const QString text = OneLine(QString::fromUtf8(bytes));
                if (!text.isEmpty())
                    self->Line(llProgress, false, IsTlsText(text) ? u"SSL: %s" : u"HTTP: %s", text);
                break;
            }
            case CURLINFO_HEADER_OUT:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfSending, WapiMaskedAuthorization(bytes));
                break;
            case CURLINFO_DATA_OUT:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfSending, bytes);
                break;
            case CURLINFO_HEADER_IN:
            case CURLINFO_DATA_IN:
                if (self->fSettings.onData)
                    self->fSettings.onData(dfReceiving, bytes);
                break;
            default: // the encrypted bytes of TLS
                break;
            }
            return 0;
        },
        0);
}

CURLcode TWapiExchange::OnSslContext(CURL* handle, void* context, void* exchange) {
    auto* self = static_cast<TWapiExchange*>(exchange);
    return WapiPrepareTlsContext(handle, context, self->fAdditionalCaFile, &self->fCertificateWitness);
}

// Logs each certificate the verification looks at; the issuer of a refused one tells support a
// company's TLS inspection from an attack.
bool TWapiExchange::Witness(const TWapiCertificateCheck& check) {
    return Guarded(
        [&] {
            Line(llInfo, false, u"SSL: VerifyPeer: Certificate: Subject=\"%s\", Issuer=\"%s\", Serial=%s",
                 check.subject, check.issuer, check.serial);
            if (!check.accepted && fVerifyFailure.isEmpty())
                fVerifyFailure =
                    FormatWithObjects(u"SSL: Verification: %s (depth %d), Subject=\"%s\", Issuer=\"%s\"",
                                      check.refusal, check.depth, check.subject, check.issuer);
            return true;
        },
        false);
}
