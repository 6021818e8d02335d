#include "TDesktopKeyring.h"

#include "PureLogs.h"
#include "TLateLibrary.h"
#include "TPureLog.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
// A Secret Service that owns its name but does not answer within this time is taken as absent:
// the default D-Bus time-out of 25 seconds would hold up the start of the program.
constexpr int kProbeTimeoutMs = 2000;
// Every later call of the keyring answers in milliseconds when the service is well.
constexpr int kCallTimeoutMs = 10000;

// Every libsecret, GIO and GLib function used here; they are reached through libsecret, which is
// opened at the first keyring of a run (GIO and GLib come with it).
#define TANDREL_SECRET_FUNCTIONS(F)                                                                          \
    F(g_bus_get_sync)                                                                                        \
    F(g_clear_error)                                                                                         \
    F(g_dbus_address_escape_value)                                                                           \
    F(g_dbus_connection_call_sync)                                                                           \
    F(g_dbus_connection_close_sync)                                                                          \
    F(g_dbus_connection_new_for_address_sync)                                                                \
    F(g_dbus_connection_set_exit_on_close)                                                                   \
    F(g_dbus_proxy_set_default_timeout)                                                                      \
    F(g_free)                                                                                                \
    F(g_hash_table_insert)                                                                                   \
    F(g_hash_table_new)                                                                                      \
    F(g_hash_table_unref)                                                                                    \
    F(g_list_free_full)                                                                                      \
    F(g_object_unref)                                                                                        \
    F(g_str_equal)                                                                                           \
    F(g_str_hash)                                                                                            \
    F(g_variant_get)                                                                                         \
    F(g_variant_new)                                                                                         \
    F(g_variant_unref)                                                                                       \
    F(secret_collection_for_alias_sync)                                                                      \
    F(secret_collection_get_locked)                                                                          \
    F(secret_item_create_sync)                                                                               \
    F(secret_item_delete_sync)                                                                               \
    F(secret_item_get_locked)                                                                                \
    F(secret_item_get_secret)                                                                                \
    F(secret_service_get_type)                                                                               \
    F(secret_service_open_sync)                                                                              \
    F(secret_service_search_sync)                                                                            \
    F(secret_value_get_text)                                                                                 \
    F(secret_value_new)                                                                                      \
    F(secret_value_unref)

struct TSecretFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the declared member's name
#define TANDREL_DECLARE(name) decltype(&::name) name = nullptr;
    TANDREL_SECRET_FUNCTIONS(TANDREL_DECLARE)
#undef TANDREL_DECLARE
    QString error; // why they cannot be used; empty when all are bound
};

// The functions; Connect checks that all were found before anything else here runs.
const TSecretFunctions& Secret() {
    static const TSecretFunctions functions = [] {
        TSecretFunctions bound;
        TLateLibrary library("libsecret-1.so.0");
#define TANDREL_BIND(name) library.Bind(bound.name, #name);
        TANDREL_SECRET_FUNCTIONS(TANDREL_BIND)
#undef TANDREL_BIND
        bound.error = library.Error();
        return bound;
    }();
    return functions;
}

// The GLib error of a failed call, as one text; freed with it.
QString TakeErrorText(GError*& error) {
    if (error == nullptr)
        return u"unknown error"_s;
    QString text = QString::fromUtf8(error->message);
    Secret().g_clear_error(&error);
    return text;
}

// Owns one GObject reference.
template <class T>
class TGObject final {
public:
    explicit TGObject(T* object = nullptr) noexcept
        : fObject(object) {}
    ~TGObject() {
        if (fObject)
            Secret().g_object_unref(fObject);
    }
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;
    [[nodiscard]] T* get() const noexcept { return fObject; }
    [[nodiscard]] T* release() noexcept { return std::exchange(fObject, nullptr); }
    explicit operator bool() const noexcept { return fObject != nullptr; }

private:
    T* fObject;
};

// The schema of the program's items: its name goes into the keyring as "xdg:schema".
const SecretSchema& PasswordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "cz.velmora.Tandrel.Password";
        value.flags = SECRET_SCHEMA_NONE;
        const char* const names[] = {"application", "kind", "edition", "user", "proxy"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            value.attributes[i] = {names[i], SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return schema;
}

// The attributes of an entry as libsecret takes them; the texts live as long as this object.
class TAttributes final {
public:
    explicit TAttributes(const TKeyringEntry& entry)
        : fTable(Secret().g_hash_table_new(Secret().g_str_hash, Secret().g_str_equal)) {
        Add("application", u"tandrel"_s);
        Add("kind", entry.kind);
        // Only the attributes that belong to the kind, so that a search matches exactly.
        if (entry.kind == u"server") {
            Add("edition", entry.edition);
        } else {
            Add("proxy", entry.proxy);
        }
        Add("user", entry.user);
    }
    ~TAttributes() { Secret().g_hash_table_unref(fTable); }
    TAttributes(const TAttributes&) = delete;
    TAttributes& operator=(const TAttributes&) = delete;
    [[nodiscard]] GHashTable* get() const noexcept { return fTable; }

private:
    void Add(const char* name, const QString& value) {
        fValues[fCount] = value.toUtf8();
        Secret().g_hash_table_insert(fTable, const_cast<char*>(name), fValues[fCount].data());
        ++fCount;
    }

    GHashTable* fTable;
    QByteArray fValues[4];
    std::size_t fCount = 0;
};

// The label the desktop's password manager shows for the item; it names no secret.
QString LabelOf(const TKeyringEntry& entry) {
    if (entry.kind == u"server")
        return u"Tandrel: server Kelvo %1, %2"_s.arg(entry.edition, entry.user);
    return u"Tandrel: proxy %1, %2"_s.arg(entry.proxy, entry.user);
}

QString Describe(const TKeyringEntry& entry) {
    return entry.kind == u"server" ? u"server login of \"%1\" (%2)"_s.arg(entry.user, entry.edition)
                                   : u"proxy login of \"%1\" (%2)"_s.arg(entry.user, entry.proxy);
}

// The address of the session bus as GLib finds it itself: the environment, else the bus socket of
// the user's runtime folder. None without either, so that GLib never falls back to autolaunching
// a bus of its own.
std::optional<QByteArray> SessionBusAddress() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return std::nullopt;
    const QByteArray socket = runtime + "/bus";
    struct stat status {};
    if (::stat(socket.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    gchar* escaped = Secret().g_dbus_address_escape_value(socket.constData());
    QByteArray result = "unix:path=" + QByteArray(escaped);
    Secret().g_free(escaped);
    return result;
}

// Whether a Secret Service is running on the bus and answers, asked on a connection of our own
// that is closed again. No call may start a service: D-Bus activation of a keyring daemon could
// put an unlock prompt in front of the user.
bool SecretServiceAnswers(const QByteArray& address, QString& why) {
    GError* error = nullptr;
    TGObject<GDBusConnection> connection(Secret().g_dbus_connection_new_for_address_sync(
        address.constData(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    if (!connection) {
        why = u"the session bus cannot be reached: "_s + TakeErrorText(error);
        return false;
    }
    GVariant* owned = Secret().g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", Secret().g_variant_new("(s)", kSecretServiceName),
        reinterpret_cast<const GVariantType*>("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kProbeTimeoutMs,
        nullptr, &error);
    bool answers = false;
    if (owned == nullptr) {
        why = u"the session bus does not answer: "_s + TakeErrorText(error);
    } else {
        gboolean hasOwner = FALSE;
        Secret().g_variant_get(owned, "(b)", &hasOwner);
        Secret().g_variant_unref(owned);
        if (!hasOwner) {
            why = u"no Secret Service runs on the session bus"_s;
        } else if (GVariant* pong = Secret().g_dbus_connection_call_sync(
                       connection.get(), kSecretServiceName, "/org/freedesktop/secrets",
                       "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                       kProbeTimeoutMs, nullptr, &error)) {
            Secret().g_variant_unref(pong);
            answers = true;
        } else {
            why = u"the Secret Service does not answer: "_s + TakeErrorText(error);
        }
    }
    Secret().g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    return answers;
}

// The default collection, where the desktop keeps its logins; none (and why) when there is none
// or it is locked, since creating or unlocking one would prompt the user.
TGObject<SecretCollection> UnlockedDefaultCollection(SecretService* service, QString& why) {
    GError* error = nullptr;
    TGObject<SecretCollection> collection(Secret().secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!collection) {
        why = error ? u"the default collection cannot be opened: "_s + TakeErrorText(error)
                    : u"the keyring has no default collection"_s;
        return TGObject<SecretCollection>();
    }
    if (Secret().secret_collection_get_locked(collection.get())) {
        why = u"the default collection is locked"_s;
        return TGObject<SecretCollection>();
    }
    Secret().g_dbus_proxy_set_default_timeout(reinterpret_cast<GDBusProxy*>(collection.get()),
                                              kCallTimeoutMs);
    return TGObject<SecretCollection>(collection.release());
}

// The items of the entry (normally one), with their secrets where they are unlocked.
GList* FindItems(SecretService* service, const TKeyringEntry& entry, QString& why) {
    const TAttributes attributes(entry);
    GError* error = nullptr;
    GList* items = Secret().secret_service_search_sync(
        service, &PasswordSchema(), attributes.get(),
        SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    if (error != nullptr)
        why = TakeErrorText(error);
    return items;
}

void FreeItems(GList* items) {
    Secret().g_list_free_full(items, Secret().g_object_unref);
}

} // namespace

std::unique_ptr<TDesktopKeyring> TDesktopKeyring::Connect() {
    const auto fileStore = [](const QString& why) {
        AppLog().Debug(u"Passwords: kept protected in Config.json, %s", why);
        return std::unique_ptr<TDesktopKeyring>();
    };
    if (const QString& missing = Secret().error; !missing.isEmpty())
        return fileStore(u"libsecret cannot be loaded: "_s + missing);
    const std::optional<QByteArray> address = SessionBusAddress();
    if (!address)
        return fileStore(u"there is no session bus"_s);
    QString why;
    if (!SecretServiceAnswers(*address, why))
        return fileStore(why);

    GError* error = nullptr;
    // The process's shared session connection, which libsecret uses, must not end the program
    // when the bus goes away (GLib's default for it).
    TGObject<GDBusConnection> bus(Secret().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus)
        return fileStore(u"the session bus cannot be reached: "_s + TakeErrorText(error));
    Secret().g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    TGObject<SecretService> service(Secret().secret_service_open_sync(
        Secret().secret_service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!service)
        return fileStore(u"the Secret Service refuses a session: "_s + TakeErrorText(error));
    Secret().g_dbus_proxy_set_default_timeout(reinterpret_cast<GDBusProxy*>(service.get()), kCallTimeoutMs);
    if (!UnlockedDefaultCollection(service.get(), why))
        return fileStore(why);
    AppLog().Debug(u"Passwords: kept in the desktop keyring (Secret Service)");
    return std::unique_ptr<TDesktopKeyring>(new TDesktopKeyring(service.release()));
}

TDesktopKeyring::~TDesktopKeyring() {
    Secret().g_object_unref(fService);
}

std::optional<QString> TDesktopKeyring::Lookup(const TKeyringEntry& entry) const {
    QString why;
    GList* items = FindItems(fService, entry, why);
    std::optional<QString> password;
    bool locked = false;
    for (GList* item = items; item != nullptr && !password; item = item->next) {
        auto* secretItem = static_cast<SecretItem*>(item->data);
        if (Secret().secret_item_get_locked(secretItem)) {
            locked = true;
            continue;
        }
        if (SecretValue* value = Secret().secret_item_get_secret(secretItem)) {
            if (const gchar* text = Secret().secret_value_get_text(value))
                password = QString::fromUtf8(text);
            Secret().secret_value_unref(value);
        }
    }
    FreeItems(items);
    if (!password) {
        if (!why.isEmpty())
            AppLog().Warning(u"Passwords: the keyring cannot be searched for the %s: %s", Describe(entry),
                             why);
        else
            AppLog().Warning(u"Passwords: the keyring holds no readable %s%s", Describe(entry),
                             locked ? u" (it is locked)"_s : QString());
    }
    return password;
}

bool TDesktopKeyring::Store(const TKeyringEntry& entry, const QString& password) const {
    QString why;
    const TGObject<SecretCollection> collection = UnlockedDefaultCollection(fService, why);
    if (!collection) {
        AppLog().Warning(u"Passwords: the %s cannot be stored in the keyring: %s", Describe(entry), why);
        return false;
    }
    const TAttributes attributes(entry);
    const QByteArray text = password.toUtf8();
    SecretValue* value = Secret().secret_value_new(text.constData(), text.size(), "text/plain");
    GError* error = nullptr;
    const TGObject<SecretItem> item(Secret().secret_item_create_sync(
        collection.get(), &PasswordSchema(), attributes.get(), LabelOf(entry).toUtf8().constData(), value,
        SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
    Secret().secret_value_unref(value);
    if (!item) {
        AppLog().Warning(u"Passwords: the keyring refuses the %s: %s", Describe(entry), TakeErrorText(error));
        return false;
    }
    AppLog().Debug(u"Passwords: the %s is stored in the keyring", Describe(entry));
    return true;
}

bool TDesktopKeyring::Remove(const TKeyringEntry& entry) const {
    QString why;
    GList* items = FindItems(fService, entry, why);
    bool removed = why.isEmpty();
    for (GList* item = items; item != nullptr; item = item->next) {
        auto* secretItem = static_cast<SecretItem*>(item->data);
        GError* error = nullptr;
        // A locked item stays: deleting it could prompt for the keyring's password.
        if (Secret().secret_item_get_locked(secretItem)) {
            why = u"it is locked"_s;
            removed = false;
        } else if (!Secret().secret_item_delete_sync(secretItem, nullptr, &error)) {
            why = TakeErrorText(error);
            removed = false;
        }
    }
    FreeItems(items);
    if (removed)
        AppLog().Debug(u"Passwords: the %s is no longer in the keyring", Describe(entry));
    else
        AppLog().Warning(u"Passwords: the %s cannot be removed from the keyring: %s", Describe(entry), why);
    return removed;
}
