// Every page and dialog of the wizard in its window, read as a person with weak sight and as a
// screen reader reads them: the contrast of every text against what is behind it, on a light and
// on a dark desktop, from the colours the widgets draw with; the names, roles and descriptions of
// the accessibility tree; long product names; the pictures on a screen scaled 2x.
#include "KapiJson.h"
#include "PageControls.h"
#include "THtmlLabel.h"
#include "TKapiAuthorization.h"
#include "TKapiClient.h"
#include "TKapiCompany.h"
#include "TKapiFileList.h"
#include "TKapiFriendlyError.h"
#include "TKapiProduct.h"
#include "TKapiProductList.h"
#include "TKelvoTestServer.h"
#include "TModalAnswer.h"
#include "TProxyConfig.h"
#include "TProxyCustomRouting.h"
#include "TPureStringList.h"
#include "TSpinner.h"
#include "TTandrel.h"
#include "TWizardDownloadProductFrame.h"
#include "TWizardFetchProductsFrame.h"
#include "TWizardForm.h"
#include "TWizardInstallOrSaveFrame.h"
#include "TWizardKapiLoginFrame.h"
#include "TWizardProxyLoginFrame.h"
#include "TWizardProxyRoutingDialog.h"
#include "TWizardSaveFilesFrame.h"
#include "TWizardSelectFolderFrame.h"
#include "TWizardSelectProductFrame.h"
#include "WaitUntil.h"
#include "Wizard.h"
#include "WizardPictures.h"

#include <cmath>
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMovie>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

// The contrast ratio of WCAG 2, computed here on its own.
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance as WCAG 2 defines it: each sRGB channel is linearised, then weighted
    // 0.2126, 0.7152 and 0.0722. The weights sum to 1, so white gives 1 and black gives 0.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double c) {
            // Channels up to 0.04045 lie on the linear segment. Above it the gamma curve applies:
            // a channel of 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    };
    // The F accessors are read from the RGB form of the colour, so a colour built in another spec
    // still yields red, green and blue channels.
    const double la = luminance(a.toRgb());
    const double lb = luminance(b.toRgb());
    // The lighter luminance always goes on top, so the result does not depend on argument order.
    // It ranges from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop as the platform theme gives it to Qt: the standard light one and a dark one with
// the colours of Adwaita-dark.
QPalette LightDesktop() {
    // The light desktop is the current style's standard palette, so it follows whichever QStyle
    // the application runs with.
    return QApplication::style()->standardPalette();
}
QPalette DarkDesktop() {
    const QColor window(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEC), base(0x2D, 0x2D, 0x2D);
    // QPalette's nine-colour constructor takes windowText, button, light, dark, mid, text,
    // brightText, base and window in that order. Here the buttons share the window grey 0x353535,
    // and edits and views use the darker base.
    QPalette palette(text, window, QColor(0x4A, 0x4A, 0x4A), QColor(0x1E, 0x1E, 0x1E),
                     QColor(0x2A, 0x2A, 0x2A), text, QColor(Qt::white), base, window);
    // Roles beyond the constructor's nine are set one by one, so highlighted rows, links and
    // placeholder cues also carry the dark theme.
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x35, 0x84, 0xE4));
    palette.setColor(QPalette::PlaceholderText, QColor(0x91, 0x91, 0x8F));
    // Disabled text gets the muted grey. TextsOf skips disabled widgets, so this colour changes
    // drawing but never a contrast check.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x8F));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x8F));
    return palette;
}

// A text as a widget draws it: its colour and the colour behind it.
struct TText {
    // Widget name used in failure messages; product rows append their row, state and part.
    QString where;
    QColor text;
    // The colour the text is painted over, not necessarily the widget's own background.
    QColor ground;
};

// What is painted behind a widget: the nearest widget (or window) that fills its background.
QColor GroundOf(const QWidget& widget) {
    // Walks up the parent chain. A widget that does not fill its own background shows whatever its
    // parent painted, so the first ancestor that fills, or the window, decides. An invalid QColor
    // comes back if no widget on the chain qualifies.
    for (const QWidget* w = &widget; w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    return {};
}

// Falls back to the class name, so an unnamed widget is still identifiable in a failure message.
QString NameOf(const QWidget& widget) {
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                         : widget.objectName();
}

// Every text of the window that a user can read now. Disabled controls are left out, as the
// contrast rule leaves them out: their grey says that they cannot be used.
QList<TText> TextsOf(const QWidget& window) {
    QList<TText> texts;
    // findChildren is recursive: every descendant is visited, but not the window itself.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // isVisible is false when any ancestor is hidden as well, so only the page presently shown
        // contributes texts.
        if (!w->isVisible() || !w->isEnabled())
            continue;
        const QPalette& palette = w->palette();
        const QString where = NameOf(*w);
        // Labels holding only a picture have empty text and draw no words, so they are skipped.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                texts.append({where, palette.color(label->foregroundRole()), GroundOf(*label)});
        } else if (auto* html = qobject_cast<THtmlLabel*>(w)) {
            if (!html->Html().isEmpty())
                for (const QColor& colour : html->TextColours())
                    texts.append({where, colour, GroundOf(*html)});
        } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w)) {
            texts.append({where, palette.color(QPalette::ButtonText), palette.color(QPalette::Button)});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts.append({where, palette.color(button->foregroundRole()), GroundOf(*button->parentWidget())});
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            texts.append({where, palette.color(QPalette::Text), palette.color(QPalette::Base)});
            if (edit->text().isEmpty() && !edit->placeholderText().isEmpty())
                texts.append({where + u" cue"_s, palette.color(QPalette::PlaceholderText),
                              palette.color(QPalette::Base)});
        } else if (qobject_cast<QGroupBox*>(w)) {
            texts.append({where, palette.color(QPalette::WindowText), GroundOf(*w)});
        } else if (qobject_cast<QTextBrowser*>(w)) {
            // A text browser draws its document in Text on Base.
            texts.append({where, palette.color(QPalette::Text), palette.color(QPalette::Base)});
        } else if (auto* list = qobject_cast<QListWidget*>(w);
                   list && list->objectName() == u"ProductsView"_s) {
            // If the list is not a direct child of a product page, page is null and the loop adds
            // nothing.
            auto* page = qobject_cast<TWizardSelectProductFrame*>(list->parentWidget());
            for (int row = 0; page && row < page->Products()->Count(); ++row) {
                for (const bool selected : {false, true}) {
                    const auto colours = TWizardSelectProductFrame::RowColours(
                        list->palette(), page->Products()->Item(row)->SubscriptionValid(), selected);
                    const QString rowName =
                        u"%1 row %2%3"_s.arg(where).arg(row).arg(selected ? u" selected"_s : QString());
                    texts.append({rowName + u" name"_s, colours.name, colours.background});
                    texts.append({rowName + u" details"_s, colours.details, colours.background});
                }
            }
        }
    }
    return texts;
}

// One node of the accessibility tree, as a screen reader gets it.
struct TNode {
    // Fields copied from one QAccessibleInterface when the tree is walked.
    QAccessible::Role role;
    QString name;
    QString description;
    QAccessible::State state;
    // Filled only for nodes with a text interface, such as the details view of the error dialog.
    QString content; // of a text view
};

QList<TNode> AccessibleTree(QObject& root) {
    QList<TNode> nodes;
    // Held in a std::function so the lambda can call itself recursively.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // The depth cap of 30 ends the walk on a looping or absurdly deep tree. An invisible node
        // is dropped together with all its children, so hidden pages never match.
        if (!node || !node->isValid() || depth > 30 || node->state().invisible)
            return;
        // Only text-like nodes have a text interface. Their whole text, from 0 to characterCount,
        // becomes content.
        QAccessibleTextInterface* text = node->textInterface();
        nodes.append({node->role(), node->text(QAccessible::Name), node->text(QAccessible::Description),
                      node->state(), text ? text->text(0, text->characterCount()) : QString()});
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    // If the root has no accessible interface, walk returns at once and the list stays empty.
    walk(QAccessible::queryAccessibleInterface(&root), 0);
    return nodes;
}

// Name and description match by substring. The default empty descriptionPart is contained in any
// string, so it matches every description.
bool HasNode(const QList<TNode>& nodes, QAccessible::Role role, const QString& namePart,
             const QString& descriptionPart = {}) {
    return std::any_of(nodes.begin(), nodes.end(), [&](const TNode& node) {
        return node.role == role && node.name.contains(namePart) &&
               node.description.contains(descriptionPart);
    });
}

// One line per node, with the role as its numeric value, printed after a failed expectation so the
// whole tree can be read.
std::string Describe(const QList<TNode>& nodes) {
    std::string text;
    for (const TNode& node : nodes)
        text += std::to_string(node.role) + " \"" + node.name.toStdString() + "\" (" +
                node.description.toStdString() + ")\n";
    return text;
}

// A paint device that keeps the texts drawn on it, as they are handed to the paint engine.
class TTextRecorder final : public QPaintDevice {
public:
    // fEngine keeps a reference to fTexts. fTexts is declared before fEngine, so the list is
    // already constructed when the engine binds to it.
    explicit TTextRecorder(QSize size)
        : fSize(size)
        , fEngine(fTexts) {}
    // Qt asks for the engine through a const method, which is why fEngine is mutable.
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &fEngine; }
    [[nodiscard]] const QStringList& Texts() const noexcept { return fTexts; }

protected:
    // The sizes QPainter and the delegate lay out against. Width and height are the row size. The
    // pixel ratio is 1, so fonts and margins come out in logical pixels.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return fSize.width();
        case PdmHeight:
            return fSize.height();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // devicePixelRatioFScale() times the ratio of 1 above.
            return int(devicePixelRatioFScale());
        case PdmWidthMM:
        case PdmHeightMM:
            // Millimetres follow 96 dots per inch: 960 pixels give 254 mm.
            return fSize.width() * 254 / 960;
        default:
            // Every remaining metric, including the logical and physical DPI, reads as 96, as on
            // an unscaled screen.
            return 96;
        }
    }

private:
    // Claims all features so QPainter hands everything to it unchanged. It records only text runs
    // and ignores all other drawing.
    class TEngine final : public QPaintEngine {
    public:
        explicit TEngine(QStringList& texts)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , fTexts(texts) {}
        // Returning true lets the QPainter become active on the recorder.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Each text run is appended in the order it is drawn, which is what lets the long-name
        // test tell the version from the name.
        void drawTextItem(const QPointF&, const QTextItem& item) override { fTexts.append(item.text()); }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    private:
        QStringList& fTexts;
    };

    QSize fSize;
    QStringList fTexts;
    mutable TEngine fEngine;
};

// A coordinator with empty hooks: the window is shown without any flow of its own, and each test
// moves between pages itself with NavigateTo.
class TShotCoordinator final : public TWizardCoordinatorInterface {
public:
    void Start() override {}
    void UserRequiresDebugMode() override {}
    void UserRequiresDisplayLog() override {}
};

// One company with one login and two products. The first has a valid subscription and a single
// 20,000,000-byte file at 400,000 bytes per second, which is 50 seconds. The second's subscription
// has ended. Between them, both row colourings appear.
const char* const kScenario = R"({
  "companies": [{
    "company": {"Name": "Truhlářství Dvořák s.r.o.", "IC": "45781206"},
    "logins": [{"userId": "dvorak", "password": "Smrk-a-Buk-9"}],
    "products": [
      {"product": {"Name": "Velmora Sklad", "Version": "2025.1.0.0", "ReleaseDate": "2025-05-05",
                   "LicenseNumber": "VS-100", "SubscriptionEndDate": "2027-01-31", "SubscriptionValid": true},
       "startFile": "Setup.exe",
       "files": [{"name": "Setup.exe", "size": 20000000, "bytesPerSecond": 400000}]},
      {"product": {"Name": "Velmora Mzdy", "Version": "2019.2.0.0", "ReleaseDate": "2019-06-16",
                   "LicenseNumber": "VM-200", "SubscriptionEndDate": "2020-01-31", "SubscriptionValid": false},
       "files": [{"name": "MzdySetup.exe", "size": 1000}]}
    ]
  }]
})";

class WizardReadability : public testing::Test {
protected:
    void SetUp() override {
        // Everything below writes into the temporary folder, so it must exist.
        ASSERT_TRUE(fFolder.isValid());
        // A desktop folder of the test's own for the folder page.
        fSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // QStandardPaths on XDG desktops reads user-dirs.dirs from XDG_CONFIG_HOME. Writing one
        // here and pointing the variable at this folder makes the desktop resolve to Plocha inside
        // it, not the real user's desktop.
        QFile dirs(fFolder.filePath(u"user-dirs.dirs"_s));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(fFolder.filePath(u"Plocha"_s)) + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fFolder.path()));
        // The in-process server plays the scenario. Signing in with its only login gives the
        // company, products and session the pages are built from.
        fServer = std::make_unique<TKelvoTestServer>(TKelvoScenario::FromText(kScenario));
        fLogin = fServer->SignIn(PureNew<TKapiAuthorization>(u"dvorak"_s, u"Smrk-a-Buk-9"_s));
        // The product, folder and download pages all need the product list.
        ASSERT_TRUE(fLogin.products);
    }
    void TearDown() override {
        // The window goes before the palette is restored, so it is never repainted with a mixed
        // palette.
        fForm.reset();
        // The contrast test leaves the dark palette set, and later tests expect the light one.
        QApplication::setPalette(LightDesktop());
        qputenv("XDG_CONFIG_HOME", fSavedConfigHome);
    }

    // The factory hands the form the do-nothing coordinator.
    void ShowWindow() {
        fForm = std::make_unique<TWizardForm>(
            [](TWizardForm&) -> YWizardCoordinator { return PureNew<TShotCoordinator>(); });
        fForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fForm.get()));
        // Activating the window lets keyboard focus land on its widgets. The announced-product
        // test asserts on the focus widget.
        QApplication::setActiveWindow(fForm.get());
    }

    // Linear search by license number; nullptr when no product has it.
    [[nodiscard]] YKapiProduct Product(const QString& license) const {
        for (int i = 0; i < fLogin.products->Count(); ++i)
            if (fLogin.products->Item(i)->LicenseNumber() == license)
                return fLogin.products->Item(i);
        return nullptr;
    }

    // Every page of the wizard, one after the other in the window, in the state a user sees it.
    struct TPageScene {
        const char* name;
        // Returns a new frame on each call, so every test builds its own pages.
        std::function<TWizardFrame*()> make;
        // Runs after NavigateTo to bring the page into the state a user sees. The default does
        // nothing.
        std::function<void(TWizardFrame&)> prepare = [](TWizardFrame&) {};
    };
    [[nodiscard]] std::vector<TPageScene> Pages() const {
        // One authorization, copied into the fetch and download lambdas, so both pages use the
        // same credentials.
        const auto authorization = PureNew<TKapiAuthorization>(u"dvorak"_s, u"Smrk-a-Buk-9"_s);
        return {
            {"login", [=] { return new TWizardKapiLoginFrame(ggCZ, nullptr, false, [] {}, {}); }},
            {"proxy login", [] { return new TWizardProxyLoginFrame(nullptr, false, [] {}, {}); }},
            {"fetch",
             [=, this] {
                 // Fetches through the test server's connection, so no real network is used.
                 return new TWizardFetchProductsFrame(
                     ggCZ, PureNew<TProxyConfig>(), fServer->Connection(), authorization,
                     PureNew<TKapiClient>(TheTandrel().Version(), TheTandrel().Language()), {}, {});
             }},
            {"products",
             [this] { return new TWizardSelectProductFrame(fLogin.company, fLogin.products, {}); },
             [](TWizardFrame& page) { page.findChild<QListWidget*>(u"ProductsView"_s)->setCurrentRow(1); }},
            {"download",
             [=, this] {
                 return new TWizardDownloadProductFrame(Product(u"VS-100"_s), authorization, fLogin.session,
                                                        {}, {});
             },
             [](TWizardFrame& page) {
                 // Waits until the progress label shows text, so the page is read mid-download.
                 // The limit of 30 s is below the 50 s the scenario's file takes.
                 WaitUntil([&] { return !page.findChild<QLabel*>(u"ProgressLabel"_s)->text().isEmpty(); },
                           30s);
             }},
            {"install or save", [] { return new TWizardInstallOrSaveFrame({}); }},
            {"folder", [this] { return new TWizardSelectFolderFrame(Product(u"VS-100"_s), {}); },
             [](TWizardFrame& page) {
                 // Reads the folder page with the custom-folder choice made.
                 page.findChild<QRadioButton*>(u"CustomFolderRadioButton"_s)->click();
             }},
            {"saving",
             [this] {
                 // An empty file list saved into a folder under the temporary directory.
                 return new TWizardSaveFilesFrame(PureNew<TKapiFileList>(), fFolder.filePath(u"Ulozeno"_s),
                                                  {}, {});
             }},
        };
    }

    // Every dialog the wizard shows, opened over the window; the check runs while it is open.
    struct TDialogScene {
        // Scene name used in failure messages.
        const char* name;
        // Opens the dialog modally and returns only once it has closed.
        std::function<void()> open;
        // Label of the button pressed to close the dialog after the check.
        const char* closeWith;
    };
    [[nodiscard]] std::vector<TDialogScene> Dialogs() const {
        return {
            {"connection settings",
             [this] {
                 // Stack dialog over the form. exec blocks until a button closes it, and the
                 // dialog is destroyed on return.
                 TWizardProxyRoutingDialog dialog(PureNew<TProxyCustomRouting>(u"proxy.firma.cz"_s, 18080),
                                                  fForm.get());
                 dialog.exec();
             },
             "Storno"},
            {"information",
             [] {
                 ShowTitledInformation(
                     u"Není vybrán žádný program|Musíte označit <font color=\"#0000A4\">program</font>."_s);
             },
             "OK"},
            {"edit warning",
             [] { SharedMessageDialog().Execute(u"Heslo musí být vyplněno."_s, mtWarning, {mbOK}); }, "OK"},
            {"question", [] { AskTitledQuestion(u"Přerušit stahování?|Soubory se ještě stahují."_s, mbNo); },
             "Ne"},
            {"friendly error",
             [] {
                 // A friendly error with a message, a linked hint and two detail lines. The
                 // screen-reader test opens it as Dialogs()[4], so its place in this list matters.
                 ShowFriendlyError(PureNew<TKapiFriendlyError>(
                     eiCommunicationError, u"Chyba komunikace se serverem"_s,
                     u"Zkuste to znovu.<br><br>Nebo stáhněte instalaci z <a href=\"https://www.velmora.example/\">webu</a>."_s,
                     TPureStringList::CreateWithItems({u"Požadavek: POST https://kelvo.example/GetProducts"_s,
                                                       u"Výsledek: TimeoutError"_s})));
             },
             "OK"},
        };
    }

    QTemporaryDir fFolder;
    QByteArray fSavedConfigHome;
    std::unique_ptr<TKelvoTestServer> fServer;
    TKelvoTestLogin fLogin;
    // Declared last, so it would be destroyed first; TearDown resets it explicitly anyway.
    std::unique_ptr<TWizardForm> fForm;
};

} // namespace

// The window keeps one light palette of its own: on a light and on a dark desktop every text of
// every page and dialog has a contrast of at least 4.5:1 against what is behind it.
TEST_F(WizardReadability, EveryTextIsReadableOnALightAndADarkDesktop) {
    // Each desktop gets a freshly built window, so nothing is carried over from the previous
    // palette.
    for (const auto& [desktopName, desktop] :
         {std::pair{"light", LightDesktop()}, std::pair{"dark", DarkDesktop()}}) {
        SCOPED_TRACE(desktopName);
        // The application palette is set before the window exists, the way a desktop theme is in
        // place at start-up.
        QApplication::setPalette(desktop);
        ShowWindow();
        // At least two texts are required, so a scene whose page was hidden or empty cannot pass
        // by reading nothing.
        const auto check = [](const QWidget& window, const char* scene) {
            const QList<TText> texts = TextsOf(window);
            EXPECT_GE(texts.size(), 2) << scene;
            // 4.5 is the WCAG minimum for normal text. For example, #767676 on white gives a
            // luminance of about 0.181 and a ratio of 1.05 / 0.231 ≈ 4.54, which just passes.
            for (const TText& text : texts)
                EXPECT_GE(Contrast(text.text, text.ground), 4.5)
                    << scene << ": " << text.where.toStdString() << " " << text.text.name().toStdString()
                    << " on " << text.ground.name().toStdString();
        };
        for (const auto& scene : Pages()) {
            TWizardFrame* page = scene.make();
            fForm->NavigateTo(page);
            scene.prepare(*page);
            // Pending events are processed so layout, palette propagation and visibility settle
            // before texts are read.
            QApplication::processEvents();
            check(*fForm, scene.name);
            // Transient pages get Canceled once checked, before the next page replaces them.
            if (page->Persistence() == fpTransient)
                page->Canceled();
        }
        for (const auto& scene : Dialogs()) {
            // TModalAnswer runs this callback on the dialog once it is open. The check runs there,
            // and the button press lets the blocking open() return.
            TModalAnswer answer([&](QWidget& dialog) {
                check(dialog, scene.name);
                PressButton(QString::fromUtf8(scene.closeWith))(dialog);
            });
            scene.open();
            // Confirms the callback ran, so a dialog that never opened is reported rather than
            // skipped silently.
            EXPECT_TRUE(answer.Answered()) << scene.name;
        }
        // Dropped so the next desktop starts from a new window.
        fForm.reset();
    }
}

// Every page and dialog in the accessibility tree: what each says, not an empty container.
TEST_F(WizardReadability, AScreenReaderReadsEveryPageAndMessage) {
    // Accessible interfaces are only created while accessibility is active.
    QAccessible::setActive(true);
    ShowWindow();
    // The expectations are matched to Pages() by index, so both lists must keep the same order and
    // length.
    const struct {
        const char* page;
        QList<std::tuple<QAccessible::Role, QString, QString>> expected;
    } pages[] = {
        {"login",
         {{QAccessible::StaticText, u"Tento průvodce vám pomůže se stažením"_s, {}},
          {QAccessible::Link, u"Nastavení připojení"_s, {}},
          {QAccessible::EditableText, u"ID uživatele"_s, {}},
          {QAccessible::Graphic, u"Otevřít web Velmora"_s, {}}}},
        {"proxy login", {{QAccessible::StaticText, u"Proxy server ve vaší firemní síti vyžaduje"_s, {}}}},
        {"fetch", {{QAccessible::Client, u"Přihlašovací údaje"_s, u"Ověřování přihlašovacích údajů"_s}}},
        {"products",
         {{QAccessible::ListItem, u"Velmora Sklad, 2025.01.000, předplatné do "_s, {}},
          {QAccessible::ListItem, u" licence VS-100"_s, {}},
          {QAccessible::ListItem, u"Velmora Mzdy, 2019.02.000, předplatné skončilo "_s, {}}}},
        {"download", {{QAccessible::Client, u"Stahování programu"_s, u"Probíhá stahování"_s}}},
        {"install or save",
         {{QAccessible::RadioButton, u"Instalovat program"_s, u"Zvolte, pokud chcete nyní nainstalovat"_s},
          {QAccessible::RadioButton, u"Uložit instalaci programu"_s, u"Zvolte, pokud chcete uložit"_s},
          {QAccessible::StaticText, u"Zvolte, pokud chcete nyní nainstalovat program"_s, {}}}},
        {"folder",
         {{QAccessible::StaticText, u"Velmora Sklad"_s, {}},
          {QAccessible::RadioButton, u"Uložit na plochu"_s, u"Velmora Sklad"_s}}},
        {"saving", {{QAccessible::Client, u"Příprava instalace"_s, u"Probíhá ukládání"_s}}},
    };
    const auto scenes = Pages();
    for (std::size_t index = 0; index < scenes.size(); ++index) {
        SCOPED_TRACE(scenes[index].name);
        TWizardFrame* page = scenes[index].make();
        fForm->NavigateTo(page);
        scenes[index].prepare(*page);
        QApplication::processEvents();
        // The tree is read before a transient page is canceled.
        const QList<TNode> nodes = AccessibleTree(*fForm);
        if (page->Persistence() == fpTransient)
            page->Canceled();
        for (const auto& [role, name, description] : pages[index].expected)
            EXPECT_TRUE(HasNode(nodes, role, name, description))
                << role << " \"" << name.toStdString() << "\" in\n"
                << Describe(nodes);
    }

    // The message dialog: its title, its message and the details with their title.
    QList<TNode> nodes;
    {
        // The tree is captured while the dialog is still open, then it is closed with its OK
        // button.
        TModalAnswer answer([&](QWidget& dialog) {
            nodes = AccessibleTree(dialog);
            PressButton(u"OK"_s)(dialog);
        });
        // Index 4 is the friendly-error scene in Dialogs().
        Dialogs()[4].open();
        ASSERT_TRUE(answer.Answered());
    }
    // The dialog node itself must carry the window title as its name and the error heading as its
    // description.
    EXPECT_TRUE(
        HasNode(nodes, QAccessible::Dialog, u"Důležité upozornění"_s, u"Chyba komunikace se serverem"_s))
        << Describe(nodes);
    EXPECT_TRUE(HasNode(nodes, QAccessible::StaticText, u"Zkuste to znovu."_s)) << Describe(nodes);
    EXPECT_TRUE(HasNode(nodes, QAccessible::StaticText, u"Podrobnosti pro odborníky"_s)) << Describe(nodes);
    // The details view: named by its title, its text the technical lines.
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const TNode& node) {
        // An exact name match, so a label that merely contains the title does not count.
        return node.name == u"Podrobnosti pro odborníky"_s &&
               node.content.contains(u"Výsledek: TimeoutError"_s);
    })) << Describe(nodes);
    QAccessible::setActive(false);
}

// The product list tells a screen reader which row the user has chosen: the row chosen by the
// keys is the list's selected cell, with the product's words.
TEST_F(WizardReadability, TheChosenProductIsAnnounced) {
    ShowWindow();
    // A new page with the two scenario products.
    fForm->NavigateTo(new TWizardSelectProductFrame(fLogin.company, fLogin.products, {}));
    QApplication::processEvents();
    auto* view = FindControl<QListWidget>(*fForm->PresentedFrame(), u"ProductsView"_s);
    // Focus starts on the list, which requires the window activated in ShowWindow.
    ASSERT_EQ(QApplication::focusWidget(), view);
    // Two Down presses end on the last of the two rows, whether the list started on row 0 or with
    // no current row. That row is the product whose subscription has ended.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    // The list is exposed as a table, which is what provides selectedCells.
    ASSERT_NE(list->tableInterface(), nullptr);
    const QList<QAccessibleInterface*> selected = list->tableInterface()->selectedCells();
    // Exactly one cell may be selected, and it must carry the product's words.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_THAT(selected[0]->text(QAccessible::Name).toStdString(),
                testing::StartsWith("Velmora Mzdy, 2019.02.000, předplatné skončilo"));
    EXPECT_TRUE(selected[0]->state().selected);
    EXPECT_TRUE(selected[0]->state().focused);
}

// Forty products whose long names differ only at their end: a name that does not fit is drawn
// ending with "…" before the version, and the whole name is the row's tooltip and what a screen
// reader reads.
TEST_F(WizardReadability, LongProductNamesEndWithAnEllipsisAndAreReadWhole) {
    // Forty records whose names differ only in the trailing number, with licenses VU-1001 to
    // VU-1040. Every seventh (7, 14, …, 35) has an invalid subscription, which gives 5 rows in the
    // expired colouring.
    TJsonValue records = TJsonValue::array();
    for (int i = 1; i <= 40; ++i) {
        records.push_back(TJsonValue::parse(
            u"{\"Name\": \"Velmora Účetnictví pro střední a velké organizace se správou skladů, síťová verze "
            u"%1\", "
            u"\"Version\": \"2025.1.0.0\", \"ReleaseDate\": \"2025-05-05\", \"LicenseNumber\": \"VU-%2\", "
            u"\"SubscriptionEndDate\": \"2027-01-31\", \"SubscriptionValid\": %3}"_s.arg(i)
                .arg(1000 + i)
                .arg(i % 7 == 0 ? u"false"_s : u"true"_s)
                .toStdString()));
    }
    ShowWindow();
    // The page gets its own list built from these records, not the scenario's products.
    auto* page = new TWizardSelectProductFrame(fLogin.company, TKapiProductList::Create(records), {});
    fForm->NavigateTo(page);
    auto* view = FindControl<QListWidget>(*page, u"ProductsView"_s);
    ASSERT_EQ(view->count(), 40);
    // The name is measured in the page's product-name font, which can differ from the view's font.
    const QFontMetrics nameMetrics(page->ProductNameFont());
    QStringList shown;
    for (int row = 0; row < view->count(); ++row) {
        SCOPED_TRACE(row);
        const QString name = page->Products()->Item(row)->Name();
        EXPECT_EQ(view->item(row)->toolTip(), name);
        // The version 2025.1.0.0 is read as 2025.01.000, after the whole name.
        EXPECT_THAT(view->item(row)->data(Qt::AccessibleTextRole).toString().toStdString(),
                    testing::StartsWith(name.toStdString() + ", 2025.01.000, předplatné"));

        // The row as the list draws it, selected and not.
        for (const bool selected : {false, true}) {
            QStyleOptionViewItem option;
            // A row of the list's fixed height, as wide as the viewport.
            option.rect = QRect(0, 0, view->viewport()->width(), TWizardSelectProductFrame::RowHeight);
            option.font = view->font();
            option.palette = view->palette();
            option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
            // The delegate paints into the recorder, so what it drew can be read back as strings.
            TTextRecorder recorder(option.rect.size());
            {
                QPainter painter(&recorder);
                // The painter's scope ends here, so painting has finished before the texts are
                // read.
                view->itemDelegate()->paint(&painter, option, view->model()->index(row, 0));
            }
            const QStringList texts = recorder.Texts();
            ASSERT_GE(texts.size(), 3) << texts.join(u'|').toStdString();
            // The delegate draws the version before the name, so the first recorded run is the
            // version.
            EXPECT_EQ(texts[0], u"2025.01.000"_s) << "the version first";
            const QString drawnName = texts[1];
            // The drawn name must be elided: the whole name without the final "…" must start with
            // what was drawn.
            EXPECT_TRUE(drawnName.endsWith(u"…"_s)) << drawnName.toStdString();
            EXPECT_TRUE(name.startsWith(drawnName.chopped(1))) << drawnName.toStdString();
            // Where the version text begins, from the row's right edge. For a 400-pixel row and an
            // 80-pixel version: 399 + 1 − 80 − 11 = 309.
            const int versionLeft =
                option.rect.right() + 1 - QFontMetrics(option.font).horizontalAdvance(texts[0]) - 11;
            // With that example, the name's right end, 10 plus its width, may reach at most 299.
            EXPECT_LE(10 + nameMetrics.horizontalAdvance(drawnName), versionLeft - 10)
                << "clear of the version";
            // Only the unselected drawing is collected, so each of the 40 rows adds exactly one
            // name.
            if (!selected)
                shown.append(drawnName);
        }
    }
    EXPECT_EQ(shown.size(), 40);
}

// On a screen scaled 2x the logo and the spinner are drawn from pictures of twice the size,
// one picture pixel to one device pixel. Qt's scale is fixed when the application starts, so
// the test runs itself again with the scale set.
TEST_F(WizardReadability, TheLogoAndTheSpinnerAreSharpAtTwiceTheScale) {
    // The child process inherits this environment plus QT_SCALE_FACTOR=2 and runs only this test,
    // so inside the child the check below is false and the real test runs.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != u"2"_s) {
        QProcess scaled;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
        scaled.setProcessEnvironment(environment);
        scaled.setProcessChannelMode(QProcess::MergedChannels);
        scaled.start(QCoreApplication::applicationFilePath(),
                     {u"--gtest_filter=WizardReadability.TheLogoAndTheSpinnerAreSharpAtTwiceTheScale"_s});
        // Allows the child two minutes to finish.
        ASSERT_TRUE(scaled.waitForFinished(120000));
        const QString output = QString::fromUtf8(scaled.readAll());
        EXPECT_EQ(scaled.exitCode(), 0) << output.toStdString();
        // The pass line is required as well as exit code 0, so a child whose filter matched no
        // test does not count as a pass.
        EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
        return;
    }
    ShowWindow();
    // Confirms the scale really took effect before comparing pixels.
    ASSERT_EQ(fForm->devicePixelRatioF(), 2.0);
    // Where a picture is opaque, the screen shows exactly its pixels.
    const auto expectSharp = [](const QImage& screen, const QImage& picture, const char* what) {
        ASSERT_EQ(screen.size(), picture.size()) << what;
        int opaque = 0;
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) == 255) {
                    ++opaque;
                    differing += screen.pixel(x, y) != picture.pixel(x, y);
                }
        EXPECT_GT(opaque, 100) << what;
        EXPECT_EQ(differing, 0) << what;
    };
    const QImage logo = QImage(u":/wizard/velmora-logo@2x.png"_s).convertToFormat(QImage::Format_ARGB32);
    expectSharp(
        FindControl<QLabel>(*fForm, u"Logo"_s)->grab().toImage().convertToFormat(QImage::Format_ARGB32), logo,
        "logo");

    TSpinner spinner(fForm.get());
    spinner.show();
    // Frame 0 is fixed so the grab and the picture show the same frame. 64×64 pixels at ratio 2 is
    // a 32-point spinner.
    ASSERT_TRUE(spinner.Movie()->jumpToFrame(0));
    const QImage frame = spinner.Movie()->currentImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(frame.size(), QSize(64, 64));
    expectSharp(spinner.grab().toImage().convertToFormat(QImage::Format_ARGB32), frame, "spinner");
}

// The proxy port shows five digits whole in the font the dialog really has.
TEST_F(WizardReadability, ThePortBoxShowsFiveDigits) {
    ShowWindow();
    // Port 18080 has five digits, the most a port can have.
    TWizardProxyRoutingDialog dialog(PureNew<TProxyCustomRouting>(u"proxy.firma.cz"_s, 18080), fForm.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* port = FindControl<QLineEdit>(dialog, u"PortEdit"_s);
    ASSERT_EQ(port->text(), u"18080"_s);
    // With the cursor at the end, the text's beginning is still inside the box: nothing scrolled.
    port->setCursorPosition(5);
    // With the cursor after the last digit, the centre of the cursor rectangle is where the text
    // ends in the edit's coordinates.
    const int end = port->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // Subtracting the text's width gives where its first digit starts. If it is at least 2, the
    // text has not scrolled left: for example, an end at 46 and a width of 40 start at 6.
    EXPECT_GE(end - port->fontMetrics().horizontalAdvance(u"18080"_s), 2);
    // The end of the text stays at least 2 pixels inside the box.
    EXPECT_LE(end, port->width() - 2);
    // The edit's right edge keeps at least 8 pixels from the right side of its group.
    EXPECT_LE(port->geometry().right(), FindControl<QGroupBox>(dialog, u"RoutingGroupBox"_s)->width() - 8)
        << "inside its group";
    dialog.hide();
}
