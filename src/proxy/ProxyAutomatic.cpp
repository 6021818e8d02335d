/*
 * Finds proxies automatically through libproxy, which is loaded at run time, and explains why an
 * automatic configuration gave no proxy. Lookups are queued to one detached thread that owns the
 * library's factory; a caller waits with a deadline and gets nullopt when it runs out.
 * AutomaticConfigurationProblem fetches the PAC or WPAD file itself, directly from disk or with
 * curl, and keeps each finding for five seconds per address. FirstUsableProxy picks the first
 * entry of libproxy's answer whose scheme can be used.
 */
#include "ProxyAutomatic.h"

#include "TLateLibrary.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <proxy.h>
#include <thread>

#include <QDeadlineTimer>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// libproxy, opened at the first automatic configuration of a run.
struct TLibproxy {
    decltype(&px_proxy_factory_new) factoryNew = nullptr;
    decltype(&px_proxy_factory_get_proxies) getProxies = nullptr;
    decltype(&px_proxy_factory_free_proxies) freeProxies = nullptr;
    QString error;
};

const TLibproxy& Libproxy() {
    // Bound once, at the first call, under C++'s thread-safe static initialisation; Run treats an
    // empty error as all three functions bound.
    static const TLibproxy functions = [] {
        TLibproxy bound;
        TLateLibrary library("libproxy.so.1");
        library.Bind(bound.factoryNew, "px_proxy_factory_new");
        library.Bind(bound.getProxies, "px_proxy_factory_get_proxies");
        library.Bind(bound.freeProxies, "px_proxy_factory_free_proxies");
        bound.error = library.Error();
        return bound;
    }();
    return functions;
}

// Shared between the caller and the library thread, so that a caller that gave up leaves a record
// the thread can still fill. Its fields are read and written only under fLock.
struct TLookup {
    QByteArray url;
    bool answered = false;
    QStringList proxies;
};

// The one thread that owns the library's factory and answers the lookups in turn. Never
// destroyed: a worker that the ending program no longer waits for may still be waiting here.
class TLibraryThread final {
public:
    TLibraryThread() {
        // The thread never returns: Run loops for the rest of the process.
        std::thread([this] { Run(); }).detach();
    }

    std::optional<QStringList> Lookup(const QString& url, std::chrono::milliseconds wait) {
        auto lookup = std::make_shared<TLookup>();
        lookup->url = url.toUtf8();
        std::unique_lock guard(fLock);
        fQueue.push_back(lookup);
        fChanged.notify_all();
        // On timeout the lookup stays queued; the thread answers it later and that answer is
        // dropped.
        if (!fChanged.wait_for(guard, wait, [&] { return lookup->answered; }))
            return std::nullopt;
        return lookup->proxies;
    }

private:
    void Run() {
        const TLibproxy& libproxy = Libproxy();
        // Without the library, or when the factory cannot be made, every lookup is answered with
        // an empty list rather than left waiting.
        pxProxyFactory* factory = libproxy.error.isEmpty() ? libproxy.factoryNew() : nullptr;
        for (;;) {
            std::shared_ptr<TLookup> lookup;
            {
                std::unique_lock guard(fLock);
                fChanged.wait(guard, [&] { return !fQueue.empty(); });
                lookup = fQueue.front();
                fQueue.pop_front();
            }
            QStringList proxies;
            // The answer is a null-terminated array of strings that only the library's own free
            // function may release.
            if (char** answer = factory ? libproxy.getProxies(factory, lookup->url.constData()) : nullptr) {
                for (char** entry = answer; *entry; ++entry)
                    proxies << QString::fromUtf8(*entry);
                libproxy.freeProxies(answer);
            }
            // The answer and its flag are set under the lock, so Lookup's predicate sees both
            // together. notify_all wakes every waiting caller, each of which checks its own
            // lookup.
            const std::scoped_lock guard(fLock);
            lookup->proxies = std::move(proxies);
            lookup->answered = true;
            fChanged.notify_all();
        }
    }

    std::mutex fLock;
    std::condition_variable fChanged;
    std::deque<std::shared_ptr<TLookup>> fQueue;
};

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<QByteArray*>(target);
    // Returning fewer bytes than given makes curl abort the transfer with a write error. The check
    // comes before the append, so the body can exceed 1 MiB by one chunk.
    if (body.size() > (qsizetype(1) << 20)) // no PAC file is this long
        return 0;
    const size_t length = size * count;
    body.append(data, qsizetype(length));
    return length;
}

// What fetching the file directly shows; the text after "PAC <address>: ".
QString FetchFinding(const QString& address) {
    const QUrl url(address);
    QByteArray body;
    if (url.scheme() == u"file") {
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        // The same 1 MiB cap as for a fetched file.
        body = file.read(qint64(1) << 20);
    } else if (url.scheme() == u"http" || url.scheme() == u"https") {
        CURL* handle = curl_easy_init();
        if (!handle)
            return u"cannot be fetched here (libcurl failed to start)"_s;
        char error[CURL_ERROR_SIZE] = {};
        const QByteArray target = address.toUtf8();
        curl_easy_setopt(handle, CURLOPT_URL, target.constData());
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // An empty proxy string makes curl connect directly, ignoring the proxy environment
        // variables too.
        curl_easy_setopt(handle, CURLOPT_PROXY, ""); // fetched directly, as the library does
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(handle);
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(handle);
        if (code != CURLE_OK)
            return QString::fromUtf8(*error ? error : curl_easy_strerror(code));
        if (status < 200 || status > 299)
            return u"HTTP "_s + QString::number(status);
    } else {
        return u"unsupported address"_s;
    }
    // Tested in this order, so a file that is blank but for whitespace reads "empty file".
    if (body.trimmed().isEmpty())
        return u"empty file"_s;
    if (!body.contains("FindProxyForURL"))
        return u"no FindProxyForURL function in the file"_s;
    return u"the file was read; its answer is DIRECT, or its script failed"_s;
}

} // namespace

QString ProxyLibraryError() {
    return Libproxy().error;
}

std::optional<QStringList> ProxiesFromLibrary(const QString& url, std::chrono::milliseconds wait) {
    static auto* const library = new TLibraryThread;
    return library->Lookup(url, wait);
}

QString AutomaticConfigurationProblem(const QString& pacUrl) {
    const QString address = pacUrl.isEmpty() ? u"http://wpad/wpad.dat"_s : pacUrl;
    const QString label = (pacUrl.isEmpty() ? u"WPAD "_s : u"PAC "_s) + address + u": ";
    struct TFinding {
        QString text;
        QDeadlineTimer expiry;
    };
    // A failing configuration would otherwise be fetched again for every web call.
    // Never destroyed, like the library's thread.
    static auto* const lock = new std::mutex;
    static auto* const findings = new std::map<QString, TFinding>;
    {
        const std::scoped_lock guard(*lock);
        if (const auto found = findings->find(address);
            found != findings->end() && !found->second.expiry.hasExpired())
            return label + found->second.text;
    }
    // The fetch runs outside the lock, so other addresses are not held up for up to ten seconds.
    // Two callers may fetch the same address at once; the later write wins.
    const QString text = FetchFinding(address);
    const std::scoped_lock guard(*lock);
    (*findings)[address] = {text, QDeadlineTimer(std::chrono::seconds(5))};
    return label + text;
}

std::optional<TLibraryProxy> FirstUsableProxy(const QStringList& proxies) {
    for (const QString& entry : proxies) {
        // A direct entry ends the search with nullopt, the same result as no usable entry.
        if (entry.startsWith(u"direct://"))
            return std::nullopt;
        const QUrl url(entry);
        QString scheme = url.scheme().toLower();
        // A PAC's "SOCKS" names no version; like the browsers, take it as SOCKS 4.
        if (scheme == u"socks")
            scheme = u"socks4"_s;
        static const QStringList usable{u"http"_s,    u"https"_s,  u"socks4"_s,
                                        u"socks4a"_s, u"socks5"_s, u"socks5h"_s};
        if (!url.isValid() || url.host().isEmpty() || !usable.contains(scheme))
            continue;
        return TLibraryProxy{scheme, url.host(), url.port(1080)};
    }
    return std::nullopt;
}
