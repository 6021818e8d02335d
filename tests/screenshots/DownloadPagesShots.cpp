// The download, install-or-save, folder and saving pages, filled with the demo scenario's data:
// the download page runs against kelvo-sim with its demo scenario and is taken mid-transfer.

#include "DownloadPagesShots.h"

#include "KapiEndpoints.h"
#include "TKelvoSimulator.h"
#include "TProxyDirectRouting.h"
#include "TWapiTransfer.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"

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

constexpr int TitleBarHeight = 28;

// Runs the event loop until done holds or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// The page in a white frame of the page's design size, under a plain bar with its title.
bool SavePage(TWizardFrame& page, const QString& path) {
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, Qt::white);
    frame.setPalette(palette);
    frame.resize(TWizardFrame::DesignWidth, TWizardFrame::DesignHeight);
    page.setParent(&frame);
    page.move(0, 0);
    frame.show();
    page.show();
    RunUntil([] { return false; }, 100);

    const QPixmap client = frame.grab();
    QImage image(client.width() + 2, client.height() + TitleBarHeight + 1, QImage::Format_RGB32);
    image.fill(QColor(0x5A, 0x5A, 0x5A));
    QPainter painter(&image);
    painter.fillRect(1, 1, client.width(), TitleBarHeight - 1, QColor(0xF3, 0xF3, 0xF3));
    QFont font = page.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(QRect(10, 1, client.width() - 20, TitleBarHeight - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     page.MainTitle() + u" – "_s + page.SubTitle());
    painter.drawPixmap(1, TitleBarHeight, client);
    painter.end();
    page.setParent(nullptr);

    const bool saved = image.save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

// The demo company's products, from kelvo-sim over HTTPS.
struct TDemoServer {
    QTemporaryDir certFolder;
    TKelvoSimulator simulator;
    YKapiAuthorization authorization = PureNew<TKapiAuthorization>(u"horak.ucetni"_s, u"Jarni-Tani-2025"_s);
    YKapiSession session;
    YKapiProductList products;

    explicit TDemoServer(TKelvoScenario scenario)
        : simulator(std::move(scenario), certFolder.path().toStdString()) {
        simulator.SetLogSink({});
        simulator.Start();
        TWapiTransfer::SetAdditionalCaFile(QString::fromStdString(simulator.CaFilePath().string()));
        SetKelvoUrlOverride(QString::fromStdString(simulator.StartSessionUrl(TKelvoSimEdition::CZ)));
        const YKapiTask start =
            TKapiSession::Start(ggCZ, PureNew<TKapiClient>(PureNew<TPureVersion>(1, 1, 0, 630), clCZ),
                                PureNew<TProxyConfig>(PureNew<TProxyDirectRouting>(), nullptr),
                                [this](const YKapiSession& started) { session = started; }, {});
        RunUntil([this] { return bool(session); }, 30000);
        if (!session)
            return;
        const YKapiTask fetch = session->GetProducts(
            authorization, [this](const YKapiCompany&, const YKapiProductList& list) { products = list; },
            {});
        RunUntil([this] { return bool(products); }, 30000);
    }
    ~TDemoServer() {
        TWapiTransfer::SetAdditionalCaFile({});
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
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
        bool finished = false;
        TWizardDownloadProductFrame page(
            product, demo.authorization, demo.session,
            [&](const YKapiFileList&, const QString&) { finished = true; },
            [&](const YKapiFriendlyError&) { finished = true; });
        page.Presented();
        auto* bar = page.findChild<QProgressBar*>(u"ProgressBar"_s);
        RunUntil([&] { return finished || bar->value() >= 420; }, 60000);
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
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        TWizardSelectFolderFrame page(product, [](const QString&) {});
        ok = SavePage(page, dir.filePath(u"page-select-folder.png"_s)) && ok;
        qputenv("XDG_CONFIG_HOME", configHome);
    }
    {
        TWizardSaveFilesFrame page(
            PureNew<TKapiFileList>(), u"/tmp/Velmora"_s, [] {}, [](const YKapiFriendlyError&) {});
        ok = SavePage(page, dir.filePath(u"page-save-files.png"_s)) && ok;
    }
    return ok;
}
