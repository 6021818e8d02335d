#pragma once

#include "KapiJson.h"
#include "Opt.h"
#include "TPureData.h"
#include "TPureVersion.h"

#include <QDate>

class TKapiProduct;
using YKapiProduct = TRef<TKapiProduct>;

// A program licensed to the customer's company, in the version offered for download.
class TKapiProduct final : public TPureObject {
public:
    // Reads the members in the order "Name", "Version", "ReleaseDate" (optional),
    // "LicenseNumber", "SubscriptionEndDate", "SubscriptionValid"; the first bad one raises.
    explicit TKapiProduct(const TJsonValue& object);
    // Takes the values as they are.
    TKapiProduct(QString name, YPureVersion version, Opt<QDate> releaseDate, QString licenseNumber,
                 QDate subscriptionEndDate, bool subscriptionValid);

    [[nodiscard]] const QString& Name() const noexcept { return fName; }
    [[nodiscard]] const YPureVersion& Version() const noexcept { return fVersion; }
    [[nodiscard]] const Opt<QDate>& ReleaseDate() const noexcept { return fReleaseDate; }
    // Identifies the product in the download request.
    [[nodiscard]] const QString& LicenseNumber() const noexcept { return fLicenseNumber; }
    [[nodiscard]] QDate SubscriptionEndDate() const noexcept { return fSubscriptionEndDate; }
    [[nodiscard]] bool SubscriptionValid() const noexcept { return fSubscriptionValid; }

    // The default name of a folder for the installation files: the name up to a "+", made
    // usable as a file name, followed by the version ("Velmora-QT 2024.03.001").
    [[nodiscard]] QString FolderName() const;

    // The page "Popis instalace.htm" saved with the installation files: the product, its licence
    // owner and number, and the file that starts the installation; UTF-8 without byte-order mark.
    [[nodiscard]] YPureData InstallationDescriptionHtml(const QString& licenseOwner,
                                                        const QString& installStartFileName) const;

    [[nodiscard]] QString InfoDetails() const override;

private:
    QString fName;
    YPureVersion fVersion;
    Opt<QDate> fReleaseDate;
    QString fLicenseNumber;
    QDate fSubscriptionEndDate;
    bool fSubscriptionValid = false;
};
