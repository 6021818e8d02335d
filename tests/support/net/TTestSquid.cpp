/*
 * Runs squid on a free loopback port with a configuration and its logs in a temporary folder. The
 * constructor writes both password files and empty log files, then tries up to five ports with
 * TryStart. TryStart writes squid.conf for one port and the requested login methods and spawns
 * squid, waiting until it listens. Folder and files are opened to every user because squid runs
 * under an account of its own. Stop kills the process outright, and AccessLog reads the access log
 * back as lines.
 */
#include "TTestSquid.h"

#include "../SpawnedProgram.h"
#include "TTestRawServer.h"

#include <crypt.h>
#include <stdexcept>

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fixed install locations; Available requires the server and the digest helper to be executable
// there.
const QString kSquid = QStringLiteral("/usr/sbin/squid");
const QString kHelpers = QStringLiteral("/usr/lib/squid/");

void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // Raises std::runtime_error when the file cannot be opened or written; Truncate replaces any
    // earlier content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        throw std::runtime_error("Test squid: cannot write " + path.toStdString());
    // Started as root, squid works as its own user, which must read this and write the logs.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther |
                        QFile::ReadGroup | QFile::WriteGroup);
}

// An htpasswd line for squid's Basic helper (MD5 crypt).
QByteArray HtpasswdLine(const QString& userName, const QString& password) {
    crypt_data work{};
    // The "$1$" prefix selects MD5 crypt, and the salt is fixed, so the same password always gives
    // the same line.
    const char* hashed = ::crypt_r(password.toUtf8().constData(), "$1$tandrel$", &work);
    // A null result or one starting with '*' is taken as a failed hash.
    if (!hashed || *hashed == '*')
        throw std::runtime_error("Test squid: crypt failed");
    return userName.toUtf8() + ':' + QByteArray(hashed) + '\n';
}

} // namespace

TTestSquid::TTestSquid(const TOptions& options) {
    if (!fFolder.isValid() || !Available())
        throw std::runtime_error("Test squid: squid is not installed or no temporary folder");
    // Full access for everyone, so squid's own user can create its pid file in the folder.
    QFile::setPermissions(fFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                              QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    // The digest helper reads the plain "user:password" line, the Basic helper the hashed one.
    WriteFile(Path(QStringLiteral("digest.passwd")),
              (options.userName + u':' + options.password + u'\n').toUtf8());
    WriteFile(Path(QStringLiteral("basic.passwd")), HtpasswdLine(options.userName, options.password));
    // Created empty beforehand so that WriteFile gives the logs permissions squid can write with.
    for (const QString& log : {QStringLiteral("cache.log"), QStringLiteral("access.log")})
        WriteFile(Path(log), {});
    // The free port is found by binding and releasing it, so another program may take it in
    // between: then squid exits and the next port is tried.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (TryStart(options, UnusedLoopbackPort()))
            return;
    // After five failed ports, whatever squid wrote to cache.log becomes the error text; if the
    // file cannot be opened the text ends empty.
    QFile log(Path(QStringLiteral("cache.log")));
    log.open(QIODevice::ReadOnly);
    throw std::runtime_error("Test squid: squid did not start: " + log.readAll().toStdString());
}

TTestSquid::~TTestSquid() {
    Stop();
}

bool TTestSquid::Available() {
    return QFileInfo(kSquid).isExecutable() && QFileInfo(kHelpers + u"digest_file_auth").isExecutable();
}

QStringList TTestSquid::AccessLog() const {
    QFile file(Path(QStringLiteral("access.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline; a missing log gives an empty
    // list.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TTestSquid::TryStart(const TOptions& options, int port) {
    // Listens on loopback only, caches nothing, and with a shutdown lifetime of 0 seconds it does
    // not delay stopping.
    QString config = QStringLiteral("http_port 127.0.0.1:%1\n"
                                    "visible_hostname tandrel-test\n"
                                    "pid_filename %2\n"
                                    "cache_log %3\n"
                                    "access_log stdio:%4\n"
                                    "coredump_dir %5\n"
                                    "cache deny all\n"
                                    "shutdown_lifetime 0 seconds\n")
                         .arg(port)
                         .arg(Path(QStringLiteral("squid.pid")), Path(QStringLiteral("cache.log")),
                              Path(QStringLiteral("access.log")), fFolder.path());
    // One auth_param block per method in the order given, each with a single helper process; a
    // method listed twice is written twice.
    for (TMethod method : options.methods) {
        switch (method) {
        case TMethod::Basic:
            config += u"auth_param basic program "_s + kHelpers + u"basic_ncsa_auth " +
                      Path(QStringLiteral("basic.passwd")) + u"\nauth_param basic children 1\n";
            break;
        case TMethod::Digest:
            config += u"auth_param digest program "_s + kHelpers + u"digest_file_auth " +
                      Path(QStringLiteral("digest.passwd")) +
                      u"\nauth_param digest children 1\nauth_param digest realm tandrel\n";
            break;
        case TMethod::Ntlm:
            config +=
                u"auth_param ntlm program "_s + kHelpers + u"ntlm_fake_auth\nauth_param ntlm children 1\n";
            break;
        case TMethod::Negotiate:
            config += u"auth_param negotiate program "_s + kHelpers +
                      u"negotiate_kerberos_auth -s GSS_C_NO_NAME\nauth_param negotiate children 1\n";
            break;
        }
    }
    // Any request without a login the helpers accept is denied; every accepted login is allowed.
    config += QStringLiteral("acl login proxy_auth REQUIRED\n"
                             "http_access deny !login\n"
                             "http_access allow login\n");
    WriteFile(Path(QStringLiteral("squid.conf")), config.toUtf8());

    // Ends a process left from an earlier attempt before starting the next one.
    Stop();
    // -N keeps squid in the foreground, so the spawned process is squid itself; it has 10 seconds
    // to start accepting on the port.
    fProcess = SpawnListening(
        kSquid, {QStringLiteral("-N"), QStringLiteral("-f"), Path(QStringLiteral("squid.conf"))}, port,
        std::chrono::milliseconds(10000));
    // fPort changes only when squid really listens on the port.
    if (fProcess > 0)
        fPort = port;
    return fProcess > 0;
}

// Killed outright: squid's orderly shutdown takes seconds, and its helpers end on their own when
// their input closes.
void TTestSquid::Stop() {
    // fProcess is reset so that a later Stop, as from the destructor, does not target the same
    // process again.
    StopProgram(fProcess, SIGKILL);
    fProcess = 0;
}
