/*
 * Checks with ExpectSoundLayout that the download, install-or-save, folder and saving pages fit
 * their design in each visual state. Each case builds a page, shows it, optionally brings it into
 * a state by showing children or setting controls, and then checks the layout. The Czech number
 * format and a desktop folder of the test's own stay in force for every case and are restored at
 * the end.
 */
#include "PageControls.h"
#include "TKapiSession.h"
#include "TLayoutCheck.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"

#include <functional>
#include <memory>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Only the name varies; version, dates, license and validity are fixed.
YKapiProduct Product(const QString& name) {
    return PureNew<TKapiProduct>(name, PureNew<TPureVersion>(2025, 2, 1, 0), QDate(2025, 6, 16),
                                 u"QVX-31-04827"_s, QDate(2027, 3, 31), true);
}

// A download page that is never presented: it makes no call.
std::unique_ptr<TWizardFrame> DownloadPage() {
    // The session points at port 9 of the local host and is never contacted, as the page is never
    // presented; both callbacks are null.
    const auto session = PureNew<TKapiSession>(
        ggCZ, u"https://127.0.0.1:9/kelvo/api"_s,
        PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ), PureNew<TWapiConfig>());
    return std::make_unique<TWizardDownloadProductFrame>(
        Product(u"Velmora Q/T Účetnictví + Mzdy"_s), PureNew<TKapiAuthorization>(u"horak.ucetni"_s, u"x"_s),
        session, nullptr, nullptr);
}

// Makes a child visible that the page would show only in a given state.
void ShowChild(QWidget& page, const QString& name) {
    FindControl<QWidget>(page, name)->show();
}

} // namespace

TEST(DownloadPagesLayout, EveryStateOfThePagesFitsTheirDesign) {
    // The customers' number format gives the widest amounts.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    // The folder page looks at the desktop: a desktop of the test's own.
    QTemporaryDir config;
    QTemporaryDir desktop;
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    {
        // Written inside the block so the file is closed before any page reads it.
        QFile dirs(config.filePath(u"user-dirs.dirs"_s));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(desktop.path()) + "\"\n");
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    // Each case has a factory and an optional arrange step; a null arrange checks the page as
    // built.
    const struct {
        const char* state;
        std::function<std::unique_ptr<TWizardFrame>()> make;
        std::function<void(TWizardFrame& page)> arrange;
    } cases[] = {
        {"download, preparing", DownloadPage, [](TWizardFrame& page) { ShowChild(page, u"SpinnerImage"_s); }},
        {"download, the widest amounts", DownloadPage,
         [](TWizardFrame& page) {
             for (const QString& name : {u"FileNameLabel"_s, u"ProgressLabel"_s, u"ProgressBar"_s})
                 ShowChild(page, name);
             // The widest amount the Czech format produces, with four-digit groups on both sides.
             page.findChild<QLabel*>(u"ProgressLabel"_s)->setText(u"9\u00A0999,9 / 9\u00A0999,9 MB"_s);
         }},
        {"install or save", [] { return std::make_unique<TWizardInstallOrSaveFrame>(nullptr); }, nullptr},
        {"install or save, saving chosen",
         [] { return std::make_unique<TWizardInstallOrSaveFrame>(nullptr); },
         [](TWizardFrame& page) { page.findChild<QRadioButton*>(u"SaveRadioButton"_s)->setChecked(true); }},
        {"folder, desktop",
         [] {
             return std::make_unique<TWizardSelectFolderFrame>(Product(u"Velmora Q/T Účetnictví + Mzdy"_s),
                                                               nullptr);
         },
         nullptr},
        {"folder, custom with a long path",
         [] {
             return std::make_unique<TWizardSelectFolderFrame>(
                 Product(u"Velmora Stavební rozpočty, kalkulace a fakturace pro střední firmy"_s), nullptr);
         },
         [](TWizardFrame& page) {
             page.findChild<QRadioButton*>(u"CustomFolderRadioButton"_s)->setChecked(true);
             page.findChild<QLineEdit*>(u"CustomFolderEdit"_s)
                 ->setText(u"/home/novak/Dokumenty/Instalace programů Velmora/Účetnictví a mzdy 2025"_s);
         }},
        {"saving",
         [] {
             return std::make_unique<TWizardSaveFilesFrame>(PureNew<TKapiFileList>(), u"/tmp/Velmora"_s,
                                                            nullptr, nullptr);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // Names the state in any failure message.
        SCOPED_TRACE(c.state);
        const std::unique_ptr<TWizardFrame> page = c.make();
        // Shown before arrange so the children it shows count as visible for the layout check.
        page->show();
        if (c.arrange)
            c.arrange(*page);
        ExpectSoundLayout(*page);
    }
    // Restores the environment and locale for later tests.
    qputenv("XDG_CONFIG_HOME", configHome);
    QLocale::setDefault(saved);
}
