/*
 * Checks the two helpers that complete a download. WithInstallTxiFile appends install.txi only
 * when content is given, and WithInstallationDescription appends the HTML description after it, so
 * the final list holds the installer, the TXI file and the description in that order. Each call
 * returns a new list, and the list passed in keeps just the downloaded file.
 */
#include "TandrelInstallation.h"

#include "../support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps bytes in a named file so a test can build download lists in memory.
YKapiFile FileOf(const QString& name, const QByteArray& bytes) {
    return PureNew<TKapiFile>(name, PureNew<TPureData>(bytes));
}

QStringList Names(const YKapiFileList& files) {
    QStringList names;
    for (const YKapiFile& file : *files)
        names.append(file->Name());
    return names;
}

} // namespace

TEST(TandrelInstallation, AddsTheServersFileAndTheDescriptionWithoutChangingTheDownload) {
    auto downloaded = PureNew<TKapiFileList>();
    downloaded->Add(FileOf(u"setup.exe"_s, QByteArray("MZ")));
    const auto product = PureNew<TKapiProduct>(u"Mzdy"_s, TPureVersion::Create(2024, 3, 1), nullptr, u"L-7"_s,
                                               QDate(2030, 1, 1), true);

    // A null content adds no file, so the result still names only the installer.
    const YKapiFileList withoutTxi = WithInstallTxiFile(downloaded, nullptr);
    EXPECT_EQ(Names(withoutTxi), QStringList{u"setup.exe"_s});

    const YKapiFileList withTxi = WithInstallTxiFile(downloaded, PureNew<TPureData>(QByteArray("[Install]")));
    EXPECT_EQ(Names(withTxi), (QStringList{u"setup.exe"_s, u"install.txi"_s}));
    EXPECT_EQ(withTxi->Last()->Content()->Bytes(), QByteArray("[Install]"));

    const YKapiFileList complete =
        WithInstallationDescription(withTxi, product, u"Firma s.r.o."_s, u"setup.exe"_s);
    EXPECT_EQ(Names(complete), (QStringList{u"setup.exe"_s, u"install.txi"_s, u"Popis instalace.htm"_s}));
    // The description must be byte for byte what the product itself renders for the same company
    // and start file name.
    EXPECT_EQ(complete->Last()->Content()->Bytes(),
              product->InstallationDescriptionHtml(u"Firma s.r.o."_s, u"setup.exe"_s)->Bytes());
    EXPECT_EQ(Names(downloaded), QStringList{u"setup.exe"_s}) << "the download stays as it came";
}
