/*
 * Reads a product from a server object, or takes its values directly, and derives from them a
 * folder name for the installation files, an HTML description page and a log line.
 */
#include "TKapiProduct.h"

#include "Kapi.h"
#include "KapiFileNames.h"
#include "KapiTexts.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TPureStringsByString.h"

#include <QLocale>

#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// The longest folder name before the version is appended.
constexpr qsizetype kMaxFolderBaseLength = 255;

// The log line uses the local short date format; the HTML page uses KapiDateText instead.
QString DateText(QDate date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

} // namespace

// A missing "ReleaseDate" and a null one both leave the date empty.
TKapiProduct::TKapiProduct(const TJsonValue& object) {
    fName = JsonAsString(GetJsonValue(object, u"Name"), false, true);
    fVersion = TPureVersion::Create(JsonAsString(GetJsonValue(object, u"Version"), false, true), u".");
    if (const TJsonValue* releaseDate = FindJsonValue(object, u"ReleaseDate");
        releaseDate && !releaseDate->is_null())
        fReleaseDate = JsonAsDate(*releaseDate);
    fLicenseNumber = JsonAsString(GetJsonValue(object, u"LicenseNumber"), false, true);
    fSubscriptionEndDate = JsonAsDate(GetJsonValue(object, u"SubscriptionEndDate"));
    fSubscriptionValid = JsonAsBoolean(GetJsonValue(object, u"SubscriptionValid"));

    // Versions of the QVX line released from January to April carry the release date of
    // 3 May 2025; year and month are tested each by itself.
    if (fLicenseNumber.startsWith(u"QVX") && fReleaseDate.HasValue() && fReleaseDate.Value().year() <= 2025 &&
        fReleaseDate.Value().month() <= 4)
        fReleaseDate = QDate(2025, 5, 3);
}

// Only the version is checked; empty names, numbers and dates are kept.
TKapiProduct::TKapiProduct(QString name, YPureVersion version, Opt<QDate> releaseDate, QString licenseNumber,
                           QDate subscriptionEndDate, bool subscriptionValid)
    : fName(std::move(name))
    , fVersion(std::move(version))
    , fReleaseDate(releaseDate)
    , fLicenseNumber(std::move(licenseNumber))
    , fSubscriptionEndDate(subscriptionEndDate)
    , fSubscriptionValid(subscriptionValid) {
    PURE_ASSERT(fVersion);
}

// Without a "+", indexOf gives -1 and left keeps the whole name. For example, "Velmora Q/T + Plus"
// with version 2024.3.1 gives "Velmora Q/T", then "Velmora-QT 2024.03.001".
QString TKapiProduct::FolderName() const {
    // Only the part before a "+" names the product's folder ("Velmora Q/T + Plus").
    QString name = Trimmed(QStringView(fName).left(fName.indexOf(u'+')));
    // The variants are replaced before forbidden characters, so the "/" of "Q/T" goes into
    // "Velmora-QT" rather than becoming a "-". The match ignores case, so "velmora q/t" counts
    // too.
    for (const QStringView variant : {u"Velmora Q/T", u"Velmora-Q/T", u"Velmora - Q/T"})
        name.replace(variant.toString(), QStringLiteral("Velmora-QT"), Qt::CaseInsensitive);

    for (QChar& c : name)
        if (IsForbiddenFileNameChar(c))
            c = u'-';
    name = Trimmed(name);
    // Trailing spaces and dots are removed one at a time, so "Name . ." ends as "Name".
    while (name.endsWith(u' ') || name.endsWith(u'.'))
        name.chop(1);
    // The limit holds for the base alone; the space and the version are appended after it. A
    // surrogate pair cut at 255 loses its high half, which leaves 254 characters.
    if (name.size() > kMaxFolderBaseLength) {
        name.truncate(kMaxFolderBaseLength);
        // Never leave half of a character outside the basic plane.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    return name + u' ' + fVersion->ToStringWithFormat(u"%d.%.2d.%.3d");
}

YPureData TKapiProduct::InstallationDescriptionHtml(const QString& licenseOwner,
                                                    const QString& installStartFileName) const {
    // Complete fills the template with these values, delimited by '[' and ']'.
    auto values = PureNew<TPureStringsByString>(cmCaseInsensitive, QString());
    values->SetValue(u"Name"_s, TextToHtml(fName));
    // The version is not escaped because its format yields only digits and dots.
    values->SetValue(u"Version"_s, fVersion->ToStringWithFormat(u"%d.%.2d.%.3d"));
    // Without a release date, the "ReleaseDate" value is never set.
    if (fReleaseDate.HasValue())
        values->SetValue(u"ReleaseDate"_s,
                         FormatWithObjects(u"(ze dne %s)", KapiDateText(fReleaseDate.Value())));
    values->SetValue(u"LicenseOwner"_s, TextToHtml(licenseOwner));
    // The page opens in a browser: the server's licence number is text like the other values.
    values->SetValue(u"LicenseNumber"_s, TextToHtml(fLicenseNumber));
    values->SetValue(u"InstallStartFileName"_s, TextToHtml(installStartFileName));
    return PureNew<TPureData>(values->Complete(InstallationDescriptionTemplate, u'[', u']').toUtf8());
}

// An absent release date shows as "nil".
QString TKapiProduct::InfoDetails() const {
    return FormatWithObjects(
        u"Name=\"%s\", LicenseNumber=\"%s\", Version=%o, ReleaseDate=%s, SubscriptionEndDate=%s, "
        u"SubscriptionValid=%s",
        fName, fLicenseNumber, fVersion, fReleaseDate.ToText(DateText, QStringLiteral("nil")),
        DateText(fSubscriptionEndDate), BooleanText(fSubscriptionValid));
}
