// The download, install-or-save, folder and saving pages, filled with the demo scenario's data:
// the download page runs against kelvo-sim with its demo scenario and is taken mid-transfer.

#include "DownloadPagesShots.h"

#include "KapiEndpoints.h"
#include "ScreenshotFrame.h"
#include "TKelvoSimulator.h"
#include "TProxyDirectRouting.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"
#include "WaitUntil.h"
#include "WapiTrustStore.h"

#include <cstdio>
#include <functional>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// The page in a white frame of the page's design size, under a plain bar with its title.
bool SavePage(TWizardFrame& page, const QString& path) {
    QWidget frame;
    MakePageFrame(frame);
    // The page is only borrowed. The setParent(nullptr) below gives it back before the frame is
    // destroyed, because the callers' pages live on the stack and would otherwise be deleted
    // twice.
    page.setParent(&frame);
    page.move(0, 0);
    frame.show();
    page.show();
    // Lets showing, layout and painting run before the picture is grabbed.
    ProcessEventsFor(std::chrono::milliseconds(100));

    const QImage image = WithTitleBar(frame, page.MainTitle() + u" – "_s + page.SubTitle());
    page.setParent(nullptr);

    const bool saved = image.save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// The demo company's products, from kelvo-sim over HTTPS.
struct TDemoServer {
    // Declared before simulator, so the folder exists when its path is handed to the simulator's
    // constructor and outlives the simulator.
    QTemporaryDir certFolder;
    TKelvoSimulator simulator;
    YKapiAuthorization authorization = PureNew<TKapiAuthorization>(u"horak.ucetni"_s, u"Jarni-Tani-2025"_s);
    YKapiSession session;
    YKapiProductList products;

    explicit TDemoServer(TKelvoScenario scenario)
        : simulator(std::move(scenario), certFolder.path().toStdString()) {
        simulator.SetLogSink({});
        simulator.Start();
        // HTTPS to the simulator is checked against the simulator's own CA file, and the session
        // start is sent to it; the destructor clears both overrides again.
        WapiSetAdditionalCaFile(QString::fromStdString(simulator.CaFilePath().string()));
        SetKelvoUrlOverride(QString::fromStdString(simulator.StartSessionUrl(TKelvoSimEdition::CZ)));
        const YKapiTask start =
            TKapiSession::Start(ggCZ, PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ),
                                PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr),
                                [this](const YKapiSession& started) { session = started; }, {});
        // If no session comes within 30 seconds the constructor returns early. Then products stays
        // empty and First() gives nullptr, which RenderDownloadPages reports.
        WaitUntil([this] { return bool(session); }, std::chrono::seconds(30));
        if (!session)
            return;
        const YKapiTask fetch = session->GetProducts(
            authorization, [this](const YKapiCompany&, const YKapiProductList& list) { products = list; },
            {});
        WaitUntil([this] { return bool(products); }, std::chrono::seconds(30));
    }
    ~TDemoServer() {
        WapiSetAdditionalCaFile({});
        SetKelvoUrlOverride({});
    }

    [[nodiscard]] YKapiProduct First() const {
        return products && products->Count() > 0 ? products->Item(0) : nullptr;
    }
};

} // namespace

bool RenderDownloadPages(const QDir& dir) {
    // The demo's first product, sent slowly enough to be seen on its way.
    TKelvoScenario scenario = TKelvoScenario::Demo();
    // Every file of the first company's first product is throttled to 8,000,000 bytes per second;
    // at() throws if the scenario has no such company or product.
    for (TKelvoSimFile& file : scenario.companies.at(0).products.at(0).files)
        file.bytesPerSecond = 8000000;
    TDemoServer demo(std::move(scenario));
    const YKapiProduct product = demo.First();
    if (!product) {
        std::fprintf(stderr, "the demo server gave no products\n");
        return false;
    }

    bool ok = true;
    {
        // The amounts in the number format of the program's customers.
        const QLocale saved;
        // Czech number format for the page's amounts; the previous default is put back once the
        // shot is taken.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        bool finished = false;
        TWizardDownloadProductFrame page(
            product, demo.authorization, demo.session,
            [&](const YKapiFileList&, const QString&) { finished = true; },
            [&](const YKapiFriendlyError&) { finished = true; });
        page.Presented();
        auto* bar = page.findChild<QProgressBar*>(u"ProgressBar"_s);
        // Both callbacks set finished, so the wait ends on completion, on error, or once the bar
        // reaches 420, within 60 seconds. A page that has already finished gives no shot and makes
        // ok false.
        WaitUntil([&] { return finished || bar->value() >= 420; }, std::chrono::seconds(60));
        ok = !finished && SavePage(page, dir.filePath(u"page-download.png"_s)) && ok;
        page.Canceled();
        QLocale::setDefault(saved);
    }
    {
        TWizardInstallOrSaveFrame page([](TWizardIntent) {});
        ok = SavePage(page, dir.filePath(u"page-install-or-save.png"_s)) && ok;
    }
    {
        // A desktop of its own, so that the name offered does not depend on the user's desktop.
        QTemporaryDir config;
        QTemporaryDir desktop;
        QFile dirs(config.filePath(u"user-dirs.dirs"_s));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(desktop.path()) + "\"\n");
        dirs.close();
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME now points at the folder holding user-dirs.dirs, whose XDG_DESKTOP_DIR
        // names the empty temporary desktop; the old value is set back after the shot.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        TWizardSelectFolderFrame page(product, [](const QString&) {});
        ok = SavePage(page, dir.filePath(u"page-select-folder.png"_s)) && ok;
        qputenv("XDG_CONFIG_HOME", configHome);
    }
    {
        // An empty file list and a fixed folder are enough for the picture.
        TWizardSaveFilesFrame page(
            PureNew<TKapiFileList>(), u"/tmp/Velmora"_s, [] {}, [](const YKapiFriendlyError&) {});
        ok = SavePage(page, dir.filePath(u"page-save-files.png"_s)) && ok;
    }
    return ok;
}
