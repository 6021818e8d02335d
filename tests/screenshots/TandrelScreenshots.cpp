// Renders the wizard's message dialogs as they appear to the user and saves them as PNG pictures:
//   tandrel-screenshots [FOLDER]   (default: the repository's docs/screenshots)
// It runs on the offscreen platform, where windows have no frame, so a plain title bar with the
// window's caption is drawn above each picture.

#include "DialogsEnvironment.h"
#include "DownloadPagesShots.h"
#include "ScreenshotFrame.h"
#include "TKapiFriendlyError.h"
#include "TProxyCustomRouting.h"
#include "TPureStringList.h"
#include "TWizardForm.h"
#include "TWizardProxyRoutingDialog.h"
#include "WindowShots.h"
#include "Wizard.h"
#include "WizardTexts.h"

#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// LoginPagesShots.cpp
bool RenderLoginPages(const QDir& dir);

namespace {

// Shows a dialog through the given call and, once it is open, saves it and presses the button.
bool Render(const QString& path, const QString& buttonCaption, const std::function<void()>& show) {
    bool saved = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        saved = WithTitleBar(*dialog, dialog->windowTitle()).save(path);
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->text() == buttonCaption) {
                button->click();
                return;
            }
        }
        dialog->hide();
    });
    poll.start();
    show();
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}

YKapiFriendlyError SampleError() {
    return PureNew<TKapiFriendlyError>(
        eiCommunicationError, u"Chyba komunikace se serverem"_s,
        u"Server společnosti Velmora neodpověděl v očekávaném čase. Zkontrolujte, zda funguje připojení "
        u"k internetu, a zkuste to prosím znovu.<br><br>Pokud problém trvá, stáhněte instalaci z "
        u"<a href=\"https://www.velmora.example/stazeni\">webové stránky</a> společnosti Velmora."_s,
        TPureStringList::CreateWithItems({u"Požadavek: POST https://kelvo.velmora.example/api/GetProducts"_s,
                                          u"Výsledek: TimeoutError (curl 28) – příliš dlouhá odezva"_s,
                                          u"Proxy: <žádná> & přímé připojení"_s}));
}

} // namespace

namespace {

// The pages are pushed by the shots themselves.
class TShotCoordinator final : public TWizardCoordinatorInterface {
public:
    void Start() override {}
    void UserRequiresDebugMode() override {}
    void UserRequiresDisplayLog() override {}
};

QPalette DarkDesktopPalette() {
    const QColor window(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEC), base(0x2D, 0x2D, 0x2D);
    QPalette palette(text, window, QColor(0x4A, 0x4A, 0x4A), QColor(0x1E, 0x1E, 0x1E),
                     QColor(0x2A, 0x2A, 0x2A), text, QColor(Qt::white), base, window);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    palette.setColor(QPalette::Link, QColor(0x35, 0x84, 0xE4));
    return palette;
}

bool RenderDialogs(const QDir& dir, const QString& suffix) {
    const auto path = [&](const char* name) {
        return dir.filePath(QString::fromUtf8(name) + suffix + u".png"_s);
    };
    bool ok = Render(path("message-information"), u"&OK"_s, [] {
        ShowTitledInformation(
            u"Instalační soubory jsou uloženy|Soubory produktu <font color=\"#0000A4\">Velmora "
            u"Účetnictví 2027</font> byly úspěšně uloženy do složky "
            u"<font color=\"#0000A4\">Stažené instalace</font>."_s);
    });
    ok = Render(path("message-warning-details"), u"&OK"_s, [] { ShowFriendlyError(SampleError()); }) && ok;
    // The question before a download is thrown away, over the window it belongs to.
    TWizardForm window([](TWizardForm&) -> YWizardCoordinator { return PureNew<TShotCoordinator>(); });
    window.show();
    SetApplicationMainWindow(&window);
    ok =
        Render(path("message-yes-no"), u"&Ne"_s, [] { AskTitledQuestion(StopDownloadQuestion, mbNo); }) && ok;
    {
        TWizardProxyRoutingDialog dialog(PureNew<TProxyCustomRouting>(u"proxy.horak-stavby.cz"_s, 18080),
                                         &window);
        ok = Render(path("dialog-connection-settings"), u"&Storno"_s, [&] { dialog.exec(); }) && ok;
    }
    SetApplicationMainWindow(nullptr);
    window.hide();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TANDREL_SCREENSHOTS_DIR);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const QDir dir(folder);

    bool ok = RenderDialogs(dir, {});
    ok = RenderLoginPages(dir) && ok;
    ok = RenderWindowShots(dir) && ok;
    ok = RenderLongNamesShot(dir) && ok;
    ok = RenderDownloadPages(dir) && ok;

    // The same on a dark desktop (the colours of Adwaita-dark): the window keeps its own light
    // palette; the desktop shows in the title bars.
    QApplication::setPalette(DarkDesktopPalette());
    ok = RenderDialogs(dir, u"-dark"_s) && ok;
    ok = RenderWindowShots(dir, u"-dark"_s) && ok;
    return ok ? 0 : 1;
}
