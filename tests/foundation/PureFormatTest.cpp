/*
 * Tests the text formatting helpers: IdentifierOf names for numbers and addresses,
 * FormatWithObjects, and ExceptionText. FormatWithObjects follows printf directives and adds %o,
 * which renders pure objects, classes, foreign interfaces and QObjects, with nil for any null
 * value. A directive that does not fit its argument, or an argument that is missing, raises
 * EPureError.
 */
#include "PureFormat.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "TPureObject.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {
// Has no details of its own, so its Info shows its identity identifier followed by "(1)".
class TPlain : public TPureObject {};
class TDetailed : public TPureObject {
public:
    QString InfoDetails() const override { return u"Size=3"_s; }
};
// Not a TPureObject; wrapped as a foreign interface, it is shown by its address identifier and
// ":Interface".
struct TForeign {
    virtual ~TForeign() = default;
};
} // namespace

TEST(IdentifierOf, GivesTheFourSyllableNames) {
    const struct {
        std::uint32_t value;
        const char16_t* identifier;
    } cases[] = {
        {0x02B4C5D8, u"GankaPlepi"},
        {1, u"PapenPapa"},
        {0x00001234, u"GrucePapa"},
        {0xFFFFFFFF, u"BlyblyBlybly"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdentifierOf(c.value), QString::fromUtf16(c.identifier)) << c.value;
    // Values that differ in a single low bit still get different names.
    EXPECT_NE(IdentifierOf(0x1000u), IdentifierOf(0x1004u)); // differ only in bit 2
    EXPECT_EQ(IdentifierOf(static_cast<const void*>(nullptr)), u"nil"_s);
}

TEST(FormatWithObjects, RendersObjectsClassesAndInterfaces) {
    TRef<TPlain> plain = PureNew<TPlain>();
    TRef<TDetailed> detailed = PureNew<TDetailed>();
    EXPECT_EQ(FormatWithObjects(u"%o has %d", detailed, 5), u"<TDetailed: Size=3> has 5"_s);
    EXPECT_EQ(FormatWithObjects(u"%o", plain), u"<TPlain: "_s + plain->IdentityIdentifier() + u"(1)>"_s);
    EXPECT_EQ(FormatWithObjects(u"[%o]", TRef<TPlain>()), u"[nil]"_s);
    EXPECT_EQ(FormatWithObjects(u"[%o]", nullptr), u"[nil]"_s);
    EXPECT_EQ(FormatWithObjects(u"%o", PureClassOf<TPlain>()), u"TPlain"_s);
    // An empty class renders as nil.
    EXPECT_EQ(FormatWithObjects(u"%o", TPureClass{}), u"nil"_s);

    TForeign foreign;
    const QString text = FormatWithObjects(u"%o", TPureForeignInterface{&foreign});
    EXPECT_TRUE(text.endsWith(u":Interface"_s)) << text.toStdString();
    EXPECT_EQ(text, IdentifierOf(static_cast<const void*>(&foreign)) + u":Interface"_s);
}

TEST(FormatWithObjects, RendersQtObjectsWithClassAndName) {
    QTimer timer;
    timer.setObjectName(u"PollTimer"_s);
    const QObject unnamed;
    QObject* none = nullptr;
    EXPECT_EQ(FormatWithObjects(u"%o", &timer), u"<QTimer: Name=PollTimer>"_s);
    // The class is the object's own, not the type of the pointer.
    EXPECT_EQ(FormatWithObjects(u"%o", static_cast<const QObject*>(&timer)), u"<QTimer: Name=PollTimer>"_s);
    EXPECT_EQ(FormatWithObjects(u"[%o]", &unnamed), u"[<QObject: Name=>]"_s);
    EXPECT_EQ(FormatWithObjects(u"%o", none), u"nil"_s);
    // %d paired with a QObject pointer raises instead of printing anything.
    EXPECT_THROW((void)FormatWithObjects(u"%d", &timer), EPureError);
}

TEST(FormatWithObjects, FollowsThePrintfDirectives) {
    const struct {
        QString expected;
        QString actual;
    } cases[] = {
        {u"1.02.003"_s, FormatWithObjects(u"%d.%.2d.%.3d", 1, 2, 3)},
        {u"00001234"_s, FormatWithObjects(u"%.8d", 1234)},
        {u"0409 04E2"_s, FormatWithObjects(u"%.4x %.4x", 0x409, 1250)},
        {u"100% done"_s, FormatWithObjects(u"%d%% done", 100)},
        {u"ab  |  cd|xy"_s, FormatWithObjects(u"%-4s|%4s|%.2s", u"ab"_s, u"cd"_s, u"xyz"_s)},
        {u"4294967295"_s, FormatWithObjects(u"%u", -1)},
        {u"Žluťoučký kůň"_s, FormatWithObjects(u"%s %s", u"Žluťoučký"_s, "kůň")},
        {u"1.50"_s, FormatWithObjects(u"%.2f", 1.5)},
        {u"no arguments %"_s, FormatWithObjects(u"no arguments %%")},
    };
    // The cases show that precision pads integers with zeros and cuts strings, "-" aligns left, %u
    // shows the bits of -1 as unsigned, and "%%" works with no arguments.
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    const void* address = reinterpret_cast<const void*>(quintptr(0xABCDEF12));
    // %p prints twice the pointer size in uppercase hex digits; with 8-byte pointers that is 16
    // digits, so eight zeros come before ABCDEF12.
    EXPECT_EQ(FormatWithObjects(u"%p", address), QString(2 * sizeof(void*) - 8, u'0') + u"ABCDEF12"_s);
}

TEST(FormatWithObjects, RaisesForADirectiveThatDoesNotFit) {
    EXPECT_THROW((void)FormatWithObjects(u"%d", u"text"_s), EPureError);
    EXPECT_THROW((void)FormatWithObjects(u"%s %s", u"one"_s), EPureError);
    EXPECT_THROW((void)FormatWithObjects(u"%s", 5), EPureError);
}

TEST(ExceptionText, NamesClassAndMessage) {
    // The text is the class name, a colon and the message; a non-standard exception is reported by
    // its type name.
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(EPureError(u"broken %d", 7))), u"EPureError: broken 7"_s);
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(std::runtime_error("plain"))),
              u"std::runtime_error: plain"_s);
    EXPECT_EQ(ExceptionText(std::make_exception_ptr(42)), u"Non-standard exception: int"_s);
}
