/*
 * Holds the Czech usage messages both programs share, and turns the --kelvo-url and --ca-file
 * values into connection settings. Any value it cannot use raises EUsageError.
 */
#include "ProgramOptions.h"

#include "KapiEndpoints.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

const QString UsageUnknownOption = u"Neznámá volba %s."_s;
const QString UsageMissingValue = u"Volba %s vyžaduje hodnotu."_s;
const QString UsageUnexpectedValue = u"Volba %s nemá hodnotu."_s;
const QString UsageExtraArgument = u"Nadbytečný argument „%s“."_s;
const QString UsageBadKelvoUrl =
    u"Neplatná adresa serveru Kelvo „%s“: musí začínat https:// a obsahovat server."_s;
const QString UsageUnreadableCaFile = u"Soubor s certifikáty „%s“ nelze přečíst."_s;

TConnectionSettings ConnectionSettingsOf(const QString& kelvoUrl, const QString& caFile) {
    TConnectionSettings connection;
    if (!caFile.isEmpty()) {
        const QFileInfo file(caFile);
        if (!file.isFile() || !file.isReadable())
            throw EUsageError(UsageUnreadableCaFile, caFile);
        // Stored as an absolute path, resolved against the working directory at the time of
        // parsing.
        connection.additionalCaFile = file.absoluteFilePath();
    }
    if (!kelvoUrl.isEmpty()) {
        // Any EPureException from CheckedStartUrl becomes a usage error that quotes the address as
        // typed.
        try {
            connection.startUrl = CheckedStartUrl(kelvoUrl);
        } catch (const EPureException&) {
            throw EUsageError(UsageBadKelvoUrl, kelvoUrl);
        }
    }
    return connection;
}
