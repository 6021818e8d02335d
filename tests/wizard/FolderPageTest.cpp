/*
 * Tests the folder-selection wizard page and its NotEmptyMessage helper. Covered are the desktop
 * choice with a free folder name, the custom path box with its hint and italic font, the checks
 * Next runs on a typed path, and a folder dialog that refuses unusable choices. Each test gets a
 * fresh page whose chosen-path callback appends to fChosen. A TTestDesktop points the XDG desktop
 * folder into a temporary directory through XDG_CONFIG_HOME. Modal messages and dialogs are
 * answered by TModalAnswer objects made before the action that opens them; TWarning wraps one to
 * capture a message's title and HTML and then press OK.
 */
#include "../kapi/KapiTestLog.h"
#include "../support/QtPrinters.h"
#include "PageControls.h"
#include "PureLogs.h"
#include "THtmlLabel.h"
#include "TModalAnswer.h"
#include "TWizardSelectFolderFrame.h"
#include "WizardFolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// gtest's stream messages take std::string, so QStrings are converted for them.
std::string Std(const QString& text) {
    return text.toStdString();
}

// Creates or truncates the file; ASSERT_TRUE in a void helper returns only from this helper, so
// the calling test carries on after a failed open.
void MakeFile(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << Std(path);
    file.write(content);
}

// Version, dates and code are fixed and only the name varies; the tests rely on the product's
// FolderName.
YKapiProduct Product(const QString& name) {
    return PureNew<TKapiProduct>(name, PureNew<TPureVersion>(2025, 1, 0, 0), QDate(2025, 5, 5), u"VS-100"_s,
                                 QDate(2027, 1, 31), true);
}

// The title of the next modal message and, for the checks, its HTML; the message is closed.
struct TWarning {
    // Stays empty when no message came or the message has no MessageLabel.
    QString title;
    QString html;
    // Runs on the next modal dialog. It copies the label's HTML and the first line of its plain
    // text, e.g. "A\nB" gives title "A", then clicks OKButton to close the dialog. The lambda
    // captures this, so the struct must stay where it is while it waits.
    TModalAnswer answer{[this](QWidget& dialog) {
        if (auto* label = dialog.findChild<THtmlLabel*>(u"MessageLabel"_s)) {
            html = label->Html();
            title = label->PlainText().section(u'\n', 0, 0);
        }
        dialog.findChild<QPushButton*>(u"OKButton"_s)->click();
    }};
};

// A desktop of the test's own: the XDG user folders point it into a temporary folder.
class TTestDesktop {
public:
    // Saves XDG_CONFIG_HOME, writes a user-dirs.dirs naming Path() as the desktop into its own
    // temporary config folder, and only then points XDG_CONFIG_HOME there.
    TTestDesktop()
        : fOriginalConfigHome(qgetenv("XDG_CONFIG_HOME")) {
        QFile dirs(fConfig.filePath(u"user-dirs.dirs"_s));
        EXPECT_TRUE(dirs.open(QIODevice::WriteOnly));
        // The path is encoded with QFile::encodeName and put in quotes.
        dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(Path()) + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fConfig.path()));
    }
    // Puts back the value saved on construction.
    ~TTestDesktop() { qputenv("XDG_CONFIG_HOME", fOriginalConfigHome); }

    // Not made until something makes it.
    [[nodiscard]] QString Path() const { return fFolder.filePath(u"Plocha"_s); }

private:
    QByteArray fOriginalConfigHome;
    // Both temporary folders are removed with their contents when the object is destroyed.
    QTemporaryDir fConfig;
    QTemporaryDir fFolder;
};

} // namespace

// The folder's last path part is escaped for HTML and coloured, and so is the button name; the
// trailing slash of the input doesn't affect it, and the title and body are joined by '|'.
TEST(WizardFolders, NotEmptyMessageHighlightsTheFolderAndTheButton) {
    EXPECT_EQ(
        NotEmptyMessage(u"/home/novak/Sklad & <Mzdy>/"_s, u"Nová složka"_s),
        u"Složka není prázdná|Vybraná složka <font color=\"#0000A4\">Sklad &amp; &lt;Mzdy&gt;</font> není "
        u"prázdná. Pro uložení instalačních souborů je možné použít pouze prázdnou složku,<br>která "
        u"neobsahuje žádné soubory ani podsložky. Pro vytvoření nové prázdné složky můžete použít tlačítko "
        u"<font color=\"#0000A4\">Nová složka</font>."_s);
}

class FolderPage : public testing::Test {
protected:
    // The page is shown and made the active window so that focus changes and clicks on its labels
    // act as in a real window; fDesktop is built before SetUp, so the page sees the redirected
    // desktop.
    void SetUp() override {
        fPage = std::make_unique<TWizardSelectFolderFrame>(
            Product(u"Velmora Sklad"_s), [this](const QString& path) { fChosen.append(path); });
        fPage->show();
        QApplication::setActiveWindow(fPage.get());
    }

    template <class T>
    T* Control(const QString& name) {
        return FindControl<T>(*fPage, name);
    }
    QLineEdit* Edit() { return Control<QLineEdit>(u"CustomFolderEdit"_s); }

    // Types the path into the custom folder's box and presses Next; the warning's title or empty.
    QString TypeAndNext(const QString& text) {
        // A click on the description label selects the custom choice, which enables the box.
        QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
        Edit()->clear();
        // Typing with the focus in the box and then taking the focus away mirrors a user, since
        // the box changes its hint and font with the focus.
        Edit()->setFocus();
        QTest::keyClicks(Edit(), text);
        Edit()->clearFocus();
        // The catcher must exist before Next to see any message; ExpectNone fails the test if one
        // comes, so this helper suits only paths expected to pass.
        const auto warning = std::make_unique<TWarning>();
        warning->answer.ExpectNone();
        fPage->ButtonNextClick();
        return warning->title;
    }

    TTestDesktop fDesktop;
    QStringList fChosen;
    std::unique_ptr<TWizardSelectFolderFrame> fPage;
};

TEST_F(FolderPage, OffersTheProductsFolderOnTheDesktop) {
    EXPECT_EQ(fPage->MainTitle(), u"Uložení instalace"_s);
    EXPECT_EQ(fPage->SubTitle(), u"Vyberte složku pro uložení instalačních souborů"_s);
    EXPECT_EQ(fPage->ButtonNextCaption(), u"&Uložit"_s);
    EXPECT_EQ(fPage->Persistence(), fpPersistent);
    // A fresh product of the same name gives the expected FolderName to compare the page's choice
    // with.
    const QString name = Product(u"Velmora Sklad"_s)->FolderName();
    EXPECT_EQ(fPage->DesktopFolderName(), name);
    EXPECT_EQ(Control<THtmlLabel>(u"DesktopFolderNameLabel"_s)->PlainText(), name);
    fPage->ButtonNextClick();
    // Next on a fresh page passes the desktop path joined with the folder name.
    EXPECT_EQ(fChosen, QStringList({fDesktop.Path() + u'/' + name}));

    // A folder of that name that holds files: the next free name, fixed when the page is made;
    // the name is shown as it is, not as HTML.
    const YKapiProduct product = Product(u"Sklad & <b>Mzdy</b>"_s);
    // mkpath also creates the desktop folder, which TTestDesktop leaves unmade.
    ASSERT_TRUE(QDir().mkpath(fDesktop.Path() + u'/' + product->FolderName()));
    MakeFile(fDesktop.Path() + u'/' + product->FolderName() + u"/Setup.exe"_s);
    TWizardSelectFolderFrame second(product, [](const QString&) {});
    // The folder is filled before the second page is built, so that page picks the name with "
    // (1)" added.
    EXPECT_EQ(second.DesktopFolderName(), product->FolderName() + u" (1)"_s);
    EXPECT_EQ(second.findChild<THtmlLabel*>(u"DesktopFolderNameLabel"_s)->PlainText(),
              product->FolderName() + u" (1)"_s);
}

TEST_F(FolderPage, TheCustomBoxShowsItsHintInItalicsUntilItIsUsed) {
    QLineEdit* edit = Edit();
    auto* select = Control<QPushButton>(u"CustomFolderSelectButton"_s);
    // The box and its select button start disabled and without a hint.
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(select->isEnabled());
    EXPECT_TRUE(edit->placeholderText().isEmpty());

    QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
    EXPECT_TRUE(Control<QRadioButton>(u"CustomFolderRadioButton"_s)->isChecked());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(select->isEnabled());
    EXPECT_EQ(edit->placeholderText(), u"Vyplňte nebo vyberte cestu ke složce"_s);
    // Choosing the custom option shows the hint in an italic font.
    EXPECT_TRUE(edit->font().italic());

    edit->setFocus();
    EXPECT_TRUE(edit->placeholderText().isEmpty()) << "no hint in the box being typed into";
    EXPECT_FALSE(edit->font().italic());
    QTest::keyClicks(edit, u"/srv"_s);
    edit->clearFocus();
    EXPECT_TRUE(edit->placeholderText().isEmpty());
    EXPECT_FALSE(edit->font().italic());
    // Clearing the box while it has no focus brings the italics back; leaving it with text did
    // not.
    edit->clear();
    EXPECT_TRUE(edit->font().italic()) << "empty again and not focused";

    // Going back to the desktop option disables the box and drops the italics, even though the box
    // is empty.
    QTest::mouseClick(Control<QLabel>(u"DesktopFolderDescriptionLabel"_s), Qt::LeftButton);
    EXPECT_TRUE(Control<QRadioButton>(u"DesktopFolderRadioButton"_s)->isChecked());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(edit->font().italic());
    QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
    // A click on the folder name label also selects the desktop option.
    QTest::mouseClick(Control<THtmlLabel>(u"DesktopFolderNameLabel"_s), Qt::LeftButton);
    EXPECT_TRUE(Control<QRadioButton>(u"DesktopFolderRadioButton"_s)->isChecked());
}

TEST_F(FolderPage, TypedPathsAreCheckedBeforeTheyArePassedOn) {
    const QString malformed = u"Složka je vyplněna chybně"_s;
    const QString missing = u"Složka není vyplněna"_s;
    const struct {
        QString typed;
        QString warning;
        QString passed;
    } cases[] = {
        {u"/home/novak/Instalace"_s, {}, u"/home/novak/Instalace"_s},
        {u"  /srv/Velmora Sklad  "_s, {}, u"/srv/Velmora Sklad"_s},
        {u"/"_s, {}, u"/"_s},
        {u"~/Instalace"_s, {}, QDir::homePath() + u"/Instalace"_s},
        {u"Instalace"_s, malformed, {}},
        {u"C:\\Instalace"_s, malformed, {}},
        {u"\\\\server\\share"_s, malformed, {}},
        {u"/tmp/a|b"_s, malformed, {}},
        {u"/tmp/x?y"_s, malformed, {}},
        {u"   "_s, missing, {}},
        {QString(), missing, {}},
    };
    // Cases that should pass go through TypeAndNext with real typing. Cases with a warning use
    // setText and their own TWarning, because TypeAndNext fails on any message. In the table,
    // passed paths are trimmed and a leading ~ becomes the home folder. Relative, drive-letter and
    // UNC paths count as malformed, as do paths with | or ?. Blank input counts as missing.
    for (const auto& c : cases) {
        fChosen.clear();
        const QString warning = [&] {
            if (c.warning.isEmpty())
                return TypeAndNext(c.typed);
            TWarning shown;
            // The text is set while the box may still be disabled; the click that follows enables
            // it.
            fPage->findChild<QLineEdit*>(u"CustomFolderEdit"_s)->setText(c.typed);
            QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
            fPage->ButtonNextClick();
            return shown.title;
        }();
        EXPECT_EQ(warning, c.warning) << Std(c.typed);
        EXPECT_EQ(fChosen, c.passed.isEmpty() ? QStringList() : QStringList({c.passed})) << Std(c.typed);
        if (!c.warning.isEmpty()) {
            // After any warning the box gets the focus back for correction.
            EXPECT_EQ(fPage->focusWidget(), Edit())
                << "the box has the focus after the warning: " << Std(c.typed);
        }
    }
}

TEST_F(FolderPage, TheMalformedPathWarningExplainsTheFullPathOfThisSystem) {
    TWarning shown;
    Edit()->setText(u"Instalace"_s);
    QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
    fPage->ButtonNextClick();
    // The malformed-path message gives a full path starting with a slash as its example.
    EXPECT_EQ(shown.html,
              u"<b>Složka je vyplněna chybně</b><br>Musíte vyplnit úplnou cestu ke složce do které chcete "
              u"uložit instalační soubory.<br>Úplná cesta začíná lomítkem, například "
              u"/home/novak/Instalace."_s);
}

// Within one modal session the handler makes three picks in turn. A folder that holds a file and a
// plain file are each refused with a warning while the dialog stays open. The empty folder is then
// accepted.
TEST_F(FolderPage, TheFolderDialogKeepsAskingUntilTheFolderCanTakeTheInstallation) {
    const QString desktop = fDesktop.Path();
    const QString full = desktop + u"/Plná"_s;
    const QString empty = desktop + u"/Prázdná"_s;
    ASSERT_TRUE(QDir().mkpath(full) && QDir().mkpath(empty));
    MakeFile(full + u"/Setup.exe"_s);
    MakeFile(desktop + u"/soubor.txt"_s);
    // Captures AppLog lines for the checks on the logged clicks.
    TKapiTestLog log({&AppLog()});

    QString title;
    QString openedAt;
    bool native = true;
    QStringList warnings;
    bool stayedOpen = true;
    TModalAnswer answer([&](QWidget& widget) {
        auto* dialog = qobject_cast<QFileDialog*>(&widget);
        ASSERT_TRUE(dialog) << widget.metaObject()->className();
        title = dialog->windowTitle();
        openedAt = dialog->directory().absolutePath();
        // Records whether the native dialog is in use; the test expects Qt's own widget dialog.
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // As a user picks a folder and presses the dialog's button.
        auto choose = [&](const QString& path, bool warned) {
            // Opens the parent folder and selects the entry, as a user would before pressing the
            // button.
            dialog->setDirectory(QFileInfo(path).path());
            dialog->selectFile(path);
            TWarning warning;
            // A pick that should pass must raise no message at all.
            if (!warned)
                warning.answer.ExpectNone();
            // What the dialog's button does.
            QMetaObject::invokeMethod(dialog, "accept");
            if (warned) {
                warnings.append(warning.html);
                // Stays true only if the dialog was visible after both refused picks.
                stayedOpen = stayedOpen && dialog->isVisible();
            }
        };
        choose(full, true);
        choose(desktop + u"/soubor.txt"_s, true);
        choose(empty, false);
    });
    QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
    // The select button is enabled only once the custom option is chosen, so the label click comes
    // first.
    QTest::mouseClick(Control<QPushButton>(u"CustomFolderSelectButton"_s), Qt::LeftButton);

    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(title, u"Složka pro uložení instalačních souborů"_s);
    EXPECT_EQ(openedAt, desktop) << "the desktop, made when missing";
    EXPECT_FALSE(native) << "Qt's own dialog, which checks the choice";
    EXPECT_TRUE(stayedOpen) << "a refused choice keeps the dialog open";
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[0],
              u"<b>Složka není prázdná</b><br>"_s + NotEmptyMessage(full, u"Nová složka"_s).section(u'|', 1));
    EXPECT_TRUE(warnings[1].startsWith(u"<b>Nepoužitelné umístění</b><br>Vybrané umístění není složka"_s))
        << Std(warnings[1]);
    EXPECT_EQ(Edit()->text(), empty);
    EXPECT_FALSE(Edit()->font().italic());
    const QStringList lines = log.Lines();
    // The log must show an OK click with the full folder, one with an empty string, and the final
    // selection of the empty folder.
    EXPECT_TRUE(lines.contains(u"I App: ModernFolderDialogClickOK: \""_s + full + u'"'))
        << Std(lines.join(u'\n'));
    EXPECT_TRUE(lines.contains(u"I App: ModernFolderDialogClickOK: \"\""_s));
    EXPECT_TRUE(lines.contains(u"I App: SelectFolderUsingModernDialog: \""_s + empty + u'"'));

    fPage->ButtonNextClick();
    // Next passes on the path that the dialog put into the box.
    EXPECT_EQ(fChosen, QStringList({empty}));
}

TEST_F(FolderPage, ACancelledFolderDialogChangesNothing) {
    QTest::mouseClick(Control<QLabel>(u"CustomFolderDescriptionLabel"_s), Qt::LeftButton);
    Edit()->setText(u"/srv/Instalace"_s);
    // Rejecting the dialog must leave the typed text as it was.
    TModalAnswer answer([](QWidget& dialog) { qobject_cast<QDialog*>(&dialog)->reject(); });
    QTest::mouseClick(Control<QPushButton>(u"CustomFolderSelectButton"_s), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(Edit()->text(), u"/srv/Instalace"_s);
}
