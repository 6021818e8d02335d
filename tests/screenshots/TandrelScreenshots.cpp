// Renders the wizard's message dialogs as they appear to the user and saves them as PNG pictures:
//   tandrel-screenshots [FOLDER]   (default: the repository's docs/screenshots)
// It runs on the offscreen platform, where windows have no frame, so a plain title bar with the
// window's caption is drawn above each picture.

#include "DownloadPagesShots.h"
#include "ScreenshotFrame.h"
#include "TKapiFriendlyError.h"
#include "TPureStringList.h"
#include "WindowShots.h"
#include "Wizard.h"

#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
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

    bool ok = Render(dir.filePath(u"message-information.png"_s), u"&OK"_s, [] {
        ShowTitledInformation(
            u"Instalační soubory jsou uloženy|Soubory produktu <font color=\"#0000A4\">Velmora "
            u"Účetnictví 2027</font> byly úspěšně uloženy do složky "
            u"<font color=\"#0000A4\">Stažené instalace</font>."_s);
    });
    ok = Render(dir.filePath(u"message-warning-details.png"_s), u"&OK"_s,
                [] { ShowFriendlyError(SampleError()); }) &&
         ok;
    ok = Render(dir.filePath(u"message-yes-no.png"_s), u"&Ne"_s,
                [] {
                    SharedMessageDialog().Execute(
                        u"<b>Přerušit stahování?</b><br>Již stažené soubory budou smazány."_s, mtConfirmation,
                        {mbYes, mbNo});
                }) &&
         ok;
    ok = RenderLoginPages(dir) && ok;
    ok = RenderWindowShots(dir) && ok;
    ok = RenderDownloadPages(dir) && ok;
    return ok ? 0 : 1;
}
