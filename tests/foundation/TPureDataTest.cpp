/*
 * Tests TPureData's in-memory features: Base64 and Base16 coding, text encoding with byte order
 * mark handling, previews and the Info text, range copies, freezing and copies, equality, moving
 * bytes in and out, and its key-based encryption with a checksum byte. Error cases check the exact
 * exception type and message through MessageOf, and then the state the buffer is left in. The
 * PureLogRecording fixture installs a RecordedPureLog as the foundation log writer for each test
 * and removes it in TearDown, so the warnings a decoder logs can be checked.
 */
#include "TPureData.h"

#include "../support/QtPrinters.h"
#include "EPureException.h"
#include "PureLogs.h"
#include "TPureEncoding.h"
#include "TPureLog.h"

#include <vector>

#include <QRandomGenerator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps expected binary values readable as hex literals.
QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Uses the global generator, so the bytes differ from run to run. Tests using it check round trips
// and agreement with Qt, never fixed values.
QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The message of the exception E that action raises.
template <class E, class Action>
QString MessageOf(Action action) {
    try {
        action();
    } catch (const E& error) {
        return error.Message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

// Keeps the lines written to the foundation log while it lives.
class RecordedPureLog final : public TPureLogWriter {
public:
    // One call to Write, keeping only the level, sender and message.
    struct TLine {
        TPureLogLevel level;
        QString sender;
        QString message;
    };
    // Installs the new writer as the foundation log's writer and returns it, so the test can read
    // the recorded lines.
    static TRef<RecordedPureLog> Start() {
        auto writer = PureNew<RecordedPureLog>();
        PureLog().SetWriter(writer);
        return writer;
    }
    ~RecordedPureLog() override = default;
    // Records every line; the unnamed arguments are ignored.
    void Write(TPureDateTime, TPureLogLevel level, std::uint32_t, const QString&, const QString& sender, int,
               const QString& message) override {
        fLines.push_back({level, sender, message});
    }
    // Separators leave no line, so only real messages are counted.
    void Separate(TPureDateTime, TPureLogLevel, std::uint32_t, const QString&) override {}

    std::vector<TLine> fLines;
};

class PureLogRecording : public testing::Test {
protected:
    // Removes the recorder from the log, so later tests do not write into it after this fixture is
    // gone.
    void TearDown() override { PureLog().SetWriter(nullptr); }
    // Initialised when the fixture is constructed, before SetUp, so even the first log line of the
    // test is recorded.
    TRef<RecordedPureLog> fLog = RecordedPureLog::Start();
};

} // namespace

// Base64 ------------------------------------------------------------------------------------------

TEST(TPureDataBase64, EncodesAsPublishedAndWrapsLines) {
    // Standard alphabet with "=" padding: 3 bytes give 4 characters, 2 bytes give 3 plus one "=",
    // and empty data gives a null QString.
    EXPECT_EQ(DataFromBytes("abc")->EncodeToBase64(), u"YWJj"_s);
    EXPECT_EQ(DataFromBytes("ab")->EncodeToBase64(), u"YWI="_s);
    EXPECT_EQ(DataFromBytes("a")->EncodeToBase64(), u"YQ=="_s);
    EXPECT_EQ(PureNew<TPureData>()->EncodeToBase64(), QString());
    // The line length counts encoded characters, so "YWJjZGVm" is cut every 3. No separator
    // follows the last line, and none appears when the text is not longer than one line.
    EXPECT_EQ(DataFromBytes("abcdef")->EncodeToBase64(3, u"|"), u"YWJ|jZG|Vm"_s);
    EXPECT_EQ(DataFromBytes("abcdef")->EncodeToBase64(4, u"\r\n"),
              u"YWJj\r\nZGVm"_s); // none after the last line
    EXPECT_EQ(DataFromBytes("abc")->EncodeToBase64(10, u"|"), u"YWJj"_s);
}

// Sizes 0 to 69 cover every remainder modulo 3 many times. A text wrapped at 7 with CR LF must
// decode back, so the decoder skips line breaks.
TEST(TPureDataBase64, AgreesWithQtAndRoundTripsEveryLength) {
    for (qsizetype size = 0; size < 70; ++size) {
        const QByteArray bytes = RandomBytes(size);
        const QString text = DataFromBytes(bytes)->EncodeToBase64();
        EXPECT_EQ(text, QString::fromLatin1(bytes.toBase64())) << size;
        EXPECT_EQ(TPureData::DecodedFromBase64(DataFromBytes(bytes)->EncodeToBase64(7, u"\r\n"))->Bytes(),
                  bytes)
            << size;
    }
}

// Characters outside the Base64 alphabet, including blanks, punctuation and non-ASCII letters, are
// dropped before decoding. When the characters left do not fill a group of 4, the missing "=" are
// added and one warning with that count is logged: "YWI" needs 1 and "YQ" needs 2.
TEST_F(PureLogRecording, Base64DecodingDropsForeignCharactersAndCompletesPadding) {
    struct TCase {
        QString text;
        QByteArray bytes;
        int addedPadding;
    };
    const TCase cases[] = {
        {u"YW\r\nJj"_s, "abc", 0},
        {u" Y W\tJ j "_s, "abc", 0},
        {u"YW*J-j."_s, "abc", 0},
        {u"ŽYWčJjé"_s, "abc", 0},
        {u"YWI="_s, "ab", 0},
        {u"YQ=="_s, "a", 0},
        {u""_s, "", 0},
        {u"\r\n"_s, "", 0},
        {u"YWI"_s, "ab", 1},
        {u"YQ"_s, "a", 2},
        {u"YWJjYQ"_s, "abca", 2},
        {u"YW\r\nI"_s, "ab", 1},
    };
    for (const TCase& c : cases) {
        // Cleared for each case, so a case is judged only by its own log lines.
        fLog->fLines.clear();
        EXPECT_EQ(TPureData::DecodedFromBase64(c.text)->Bytes(), c.bytes) << c.text.toStdString();
        if (c.addedPadding == 0) {
            EXPECT_TRUE(fLog->fLines.empty()) << c.text.toStdString();
            continue;
        }
        ASSERT_EQ(fLog->fLines.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(fLog->fLines[0].level, llWarning);
        EXPECT_EQ(fLog->fLines[0].sender, u"TPureData"_s);
        EXPECT_EQ(
            fLog->fLines[0].message,
            FormatWithObjects(u"DecodeFromBase64: Padding (%d x \"=\") had to be additionally append before "
                              u"decoding to binary data.",
                              c.addedPadding));
    }
}

// "YWJjZ" has 5 significant characters, one more than a multiple of 4, which padding cannot
// complete. An "=" before other characters is a position error, and "=" where the group needs a
// different number is a count error. Every failure empties the buffer, which held "old" before.
TEST(TPureDataBase64, MalformedTextRaisesTheExactMessageAndLeavesTheBufferEmpty) {
    const QString position =
        u"TPureData: Cannot decode Base64 (incorrect count or position of padding char \"=\")"_s;
    const QString count = u"TPureData: Cannot decode Base64 (incorrect count of padding char \"=\")."_s;
    const QString significant = u"TPureData: Cannot decode Base64 (incorrect count of significant chars)."_s;
    const std::pair<QString, QString> cases[] = {
        {u"YWJjZ"_s, significant}, {u"Y"_s, significant}, {u"Y=WJj"_s, position},
        {u"YQ==="_s, position},    {u"YW=J"_s, position}, {u"YWI=YWI="_s, position},
        {u"YWJjZ="_s, count},      {u"YWJ=="_s, count},   {u"="_s, count},
    };
    for (const auto& [text, message] : cases) {
        // A reference the lambda can capture, since the loop variables are a structured binding.
        const QString& input = text; // clang 14 cannot capture a structured binding
        auto data = DataFromBytes("old");
        EXPECT_EQ(MessageOf<EPureConversionError>([&] { data->DecodeFromBase64(input); }), message)
            << text.toStdString();
        EXPECT_TRUE(data->IsEmpty());
    }
}

// Base16 ------------------------------------------------------------------------------------------

TEST(TPureDataBase16, EncodesInTheChosenCaseAndDecodesTolerantly) {
    // Decoding skips every character that is not a hex digit, so "0 0\r\nAB x7fŽ" keeps 0, 0, A,
    // B, 7 and f. A text with no digits gives empty data. An odd number of digits raises and
    // empties the buffer.
    const auto data = DataFromBytes({0x00, 0xAB, 0x7F});
    EXPECT_EQ(data->EncodeToBase16(lcLower), u"00ab7f"_s);
    EXPECT_EQ(data->EncodeToBase16(lcUpper), u"00AB7F"_s);
    EXPECT_EQ(data->EncodeToBase16(lcUpper, 4, u"\r\n"), u"00AB\r\n7F"_s);
    EXPECT_EQ(TPureData::DecodedFromBase16(u"0a-Bc"_s)->Bytes(), Hex("0abc"));
    EXPECT_EQ(TPureData::DecodedFromBase16(u"0 0\r\nAB x7fŽ"_s)->Bytes(), Hex("00ab7f"));
    EXPECT_TRUE(TPureData::DecodedFromBase16(u"xyz"_s)->IsEmpty());

    auto odd = DataFromBytes("old");
    EXPECT_EQ(MessageOf<EPureConversionError>([&] { odd->DecodeFromBase16(u"abc"_s); }),
              u"TPureData.DecodeFromBase16 error (odd count of encoding hex digits)."_s);
    EXPECT_TRUE(odd->IsEmpty());
}

// Text --------------------------------------------------------------------------------------------

TEST(TPureDataText, EncodingHandlesTheByteOrderMarkAsAsked) {
    // ppKeepPreamble writes the mark only when the text starts with U+FEFF. ppWithoutPreamble
    // drops it. ppWithPreamble writes exactly one mark, even when the text already has one. An
    // encoding with no preamble, such as ASCII, writes none and drops the text's mark.
    struct TCase {
        QString text;
        const TPureEncoding& encoding;
        TPurePreambleProcessing processing;
        QByteArray bytes;
    };
    const QString marked = u"\uFEFFx"_s;
    const TCase cases[] = {
        {marked, PureUtf8Encoding(), ppKeepPreamble, Hex("efbbbf78")},
        {marked, PureUtf8Encoding(), ppWithoutPreamble, Hex("78")},
        {marked, PureUtf8Encoding(), ppWithPreamble, Hex("efbbbf78")},
        {u"x"_s, PureUtf8Encoding(), ppKeepPreamble, Hex("78")},
        {u"x"_s, PureUtf8Encoding(), ppWithPreamble, Hex("efbbbf78")},
        {u"Příliš"_s, PureUtf8Encoding(), ppWithoutPreamble, "P\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1"},
        {u""_s, PureUtf8Encoding(), ppWithoutPreamble, ""},
        {u"\uFEFF"_s, PureUtf8Encoding(), ppKeepPreamble, Hex("efbbbf")},
        {marked, PureAsciiEncoding(), ppWithPreamble, Hex("78")}, // ASCII has no preamble
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TPureData::EncodedFromStringUsing(c.encoding, c.processing, c.text)->Bytes().toHex(),
                  c.bytes.toHex())
            << c.text.toStdString() << " " << c.processing;
}

// A leading preamble in the bytes is always removed. ppKeepPreamble turns a removed preamble back
// into U+FEFF, and ppWithPreamble starts the text with U+FEFF even when the bytes had none, ASCII
// included. Bytes that are only a preamble give an empty text.
TEST(TPureDataText, DecodingSkipsTheLeadingPreambleAndRestoresTheMarkAsAsked) {
    struct TCase {
        QByteArray bytes;
        const TPureEncoding& encoding;
        TPurePreambleProcessing processing;
        QString text;
    };
    const TCase cases[] = {
        {Hex("efbbbf78"), PureUtf8Encoding(), ppWithoutPreamble, u"x"_s},
        {Hex("efbbbf78"), PureUtf8Encoding(), ppKeepPreamble, u"\uFEFFx"_s},
        {Hex("78"), PureUtf8Encoding(), ppKeepPreamble, u"x"_s},
        {Hex("78"), PureUtf8Encoding(), ppWithPreamble, u"\uFEFFx"_s},
        // Only the first mark is the preamble; a second one belongs to the text.
        {Hex("efbbbfefbbbf78"), PureUtf8Encoding(), ppWithoutPreamble, u"\uFEFFx"_s},
        {Hex("efbbbf"), PureUtf8Encoding(), ppWithoutPreamble, u""_s},
        {"P\xC5\x99\xC3\xAD\x6C\x69\xC5\xA1", PureUtf8Encoding(), ppWithoutPreamble, u"Příliš"_s},
        {Hex("78"), PureAsciiEncoding(), ppWithPreamble, u"\uFEFFx"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DataFromBytes(c.bytes)->DecodeToStringUsing(c.encoding, c.processing), c.text)
            << c.bytes.toHex().constData() << " " << c.processing;
}

// A lone surrogate cannot be encoded as UTF-8, and accented letters cannot be encoded as ASCII.
// Both messages name the encoding by its codepage number. Decoding messages embed the data's Info,
// where undecodable bytes show as dots.
TEST(TPureDataText, TextOrBytesTheEncodingCannotRepresentRaise) {
    EXPECT_EQ(MessageOf<EPureConversionError>([] {
                  (void)TPureData::EncodedFromStringUsing(PureUtf8Encoding(), ppWithoutPreamble,
                                                          QString(u"a"_s + QChar(0xD800)));
              }),
              u"Cannot encode string to data using codepage 65001."_s);
    EXPECT_EQ(MessageOf<EPureConversionError>([] {
                  (void)TPureData::EncodedFromStringUsing(PureAsciiEncoding(), ppWithoutPreamble, u"Žluť"_s);
              }),
              u"Cannot encode string to data using codepage 20127."_s);
    EXPECT_EQ(
        MessageOf<EPureConversionError>([] {
            (void)DataFromBytes(Hex("c328"))->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble);
        }),
        u"Cannot decode <TPureData: Size=2, Preview=[.(]> to string using codepage 65001."_s);
    // A sequence cut off at the end is as broken as one with a wrong byte.
    EXPECT_THROW((void)DataFromBytes(Hex("78c5"))->DecodeToStringUsing(PureUtf8Encoding(), ppWithoutPreamble),
                 EPureConversionError);
    EXPECT_EQ(MessageOf<EPureConversionError>([] {
                  (void)DataFromBytes(Hex("80"))->DecodeToStringUsing(PureAsciiEncoding(), ppWithoutPreamble);
              }),
              u"Cannot decode <TPureData: Size=1, Preview=[.]> to string using codepage 20127."_s);
}

// Preview and Info --------------------------------------------------------------------------------

TEST(TPureDataPreview, ShowsPrintableBytesAndDotsForTheRest) {
    // Bytes 0x20 to 0x7E print as themselves; every other byte, 0x00 and 0x7F included, becomes a
    // dot. The arguments are the line length, the separator and a byte limit, applied in that
    // order. Info shows at most 100 bytes and adds "... " after the bracket when there are more.
    EXPECT_EQ(DataFromBytes({0x41, 0x00, 0x42})->Preview(), u"A.B"_s);
    EXPECT_EQ(DataFromBytes({0x1F, 0x20, 0x7E, 0x7F, 0xFF})->Preview(), u". ~.."_s);
    const auto text = DataFromBytes("abcdefgh");
    EXPECT_EQ(text->Preview(3, u"\r\n"), u"abc\r\ndef\r\ngh"_s);
    EXPECT_EQ(text->Preview(std::nullopt, u"", 5), u"abcde"_s);
    EXPECT_EQ(text->Preview(2, u"|", 5), u"ab|cd|e"_s);
    EXPECT_EQ(text->Preview(std::nullopt, u"", 0), QString());

    EXPECT_EQ(DataFromBytes({0x41, 0x00, 0x42})->Info(), u"<TPureData: Size=3, Preview=[A.B]>"_s);
    EXPECT_EQ(PureNew<TPureData>()->Info(), u"<TPureData: Size=0, Preview=[]>"_s);
    const auto large = DataFromBytes(QByteArray(101, 'z'));
    EXPECT_EQ(large->Info(), u"<TPureData: Size=101, Preview=["_s + QString(100, u'z') + u"]... >"_s);
    EXPECT_EQ(DataFromBytes(QByteArray(100, 'z'))->Info(),
              u"<TPureData: Size=100, Preview=["_s + QString(100, u'z') + u"]>"_s);
}

// Copies, comparison and modification -------------------------------------------------------------

TEST(TPureDataCopies, CopyRangeClampsToTheBuffer) {
    // The range is clamped to the buffer. Start -2 with size 5 covers -2 to 2, giving "012". Start
    // -5 with size 5 ends at 0, giving nothing. kMaxSize as the size does not overflow the end.
    const auto data = DataFromBytes("0123456789");
    struct TCase {
        qsizetype position;
        qsizetype size;
        QByteArray bytes;
    };
    const TCase cases[] = {
        {-2, 5, "012"},
        {0, 10, "0123456789"},
        {0, 100, "0123456789"},
        {8, 5, "89"},
        {9, 1, "9"},
        {10, 1, ""},
        {11, 5, ""},
        {3, 0, ""},
        {3, -1, ""},
        {-20, 5, ""},
        {-5, 5, ""},
        {2, TPureData::kMaxSize, "23456789"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(data->CopyRange(c.position, c.size)->Bytes(), c.bytes) << c.position << ", " << c.size;
}

// Copying an unfrozen buffer gives a separate object. A frozen buffer cannot change, so CopyOf and
// FrozenCopy return the same object, and MutableCopy gives an unfrozen one. Every modifier, Freeze
// again included, raises the same message built from Info and leaves the bytes alone.
TEST(TPureDataCopies, FrozenBuffersRefuseModificationAndAreSharedByCopies) {
    auto data = DataFromBytes("a");
    const auto copy = CopyOf(data);
    EXPECT_NE(copy, data);
    copy->Append("b");
    EXPECT_EQ(data->Bytes(), "a");

    data->Freeze();
    EXPECT_EQ(CopyOf(data), data);
    EXPECT_EQ(data->FrozenCopy().get(), data.get());
    EXPECT_FALSE(data->MutableCopy()->IsFrozen());
    const auto frozenCopy = copy->FrozenCopy();
    EXPECT_TRUE(frozenCopy->IsFrozen());
    EXPECT_EQ(frozenCopy->Bytes(), "ab");

    const QString refused = u"Modification frozen <TPureData: Size=1, Preview=[a]>."_s;
    EXPECT_EQ(MessageOf<EPureError>([&] { data->Append("x"); }), refused);
    EXPECT_EQ(MessageOf<EPureError>([&] { data->SetSize(0); }), refused);
    EXPECT_EQ(MessageOf<EPureError>([&] { data->DecodeFromBase64(u"YQ=="); }), refused);
    EXPECT_EQ(MessageOf<EPureError>([&] { (void)data->TakeBytes(); }), refused);
    EXPECT_EQ(MessageOf<EPureError>([&] { data->Freeze(); }), refused);
    EXPECT_EQ(data->Bytes(), "a");
}

// IsEqual compares bytes and rejects objects of another class. The hash is just the size, 3 for
// "abc". Any data ends with an empty byte string.
TEST(TPureDataCopies, EqualityIsByBytesAndTheHashIsTheSize) {
    const auto data = DataFromBytes("abc");
    EXPECT_TRUE(data->IsEqual(DataFromBytes("abc")));
    EXPECT_FALSE(data->IsEqual(DataFromBytes("abd")));
    EXPECT_FALSE(data->IsEqual(DataFromBytes("ab")));
    EXPECT_FALSE(data->IsEqual(PureNew<TPureWeakReference>(nullptr)));
    EXPECT_EQ(data->Hash(), 3);
    EXPECT_TRUE(data->StartsWith("ab"));
    EXPECT_TRUE(data->EndsWith("bc"));
    EXPECT_TRUE(data->EndsWith(""));
}

// Moving a QByteArray in keeps its storage, as the equal pointers show. TakeBytes moves the grown
// storage out and leaves an empty buffer whose Buffer() is null. CopyTo writes Size() bytes, so
// the 4-byte array must be at least that large.
TEST(TPureDataCopies, BytesMoveInAndOutWithoutACopy) {
    QByteArray large(1 << 20, 'x');
    const char* storage = large.constData();
    auto data = DataFromBytes(std::move(large));
    EXPECT_EQ(data->Buffer(), storage);
    data->Reserve(data->Size() + 10);
    data->Append("yz");
    EXPECT_TRUE(data->EndsWith("xyz"));
    const char* grown = data->Buffer();
    const QByteArray taken = data->TakeBytes();
    EXPECT_EQ(taken.constData(), grown);
    EXPECT_TRUE(data->IsEmpty());
    EXPECT_EQ(data->Buffer(), nullptr);

    auto sized = TPureData::CreateWithSize(3);
    sized->CopyFrom("a");
    sized->SetSize(4);
    EXPECT_EQ(sized->Bytes(), QByteArray("a\0\0\0", 4)); // growing fills with zero bytes
    char copied[4] = {};
    sized->CopyTo(copied);
    EXPECT_EQ(QByteArray(copied, 4), sized->Bytes());
}

// Encryption --------------------------------------------------------------------------------------

// The expected bytes were worked out by hand from the scheme: out[i] = (data[i] + key[p] + i) XOR
// key[q] with p = i mod k, q = k - 1 - p, then the checksum byte (key[p] + sum + n) XOR key[q].
TEST(TPureDataEncryption, MatchesHandComputedVectors) {
    // The output is one byte longer than the input, that extra byte being the checksum. Decrypting
    // the first vector with the same key must give back the plain text.
    EXPECT_EQ(DataFromBytes("Hello")->Encrypt("K3y")->Bytes(), Hex("eaaaacc39539"));
    EXPECT_EQ(DataFromBytes({0xFF, 0x00, 0x80, 0x7F, 0xFE, 0x01, 0x02})->Encrypt("ab")->Bytes(),
              Hex("0202818501090b09"));
    EXPECT_EQ(DataFromBytes(Hex("eaaaacc39539"))->Decrypt("K3y")->Bytes(), "Hello");
}

TEST(TPureDataEncryption, RoundTripsAcrossTheByteWrapOfTheIndex) {
    const QByteArray key = "0123456789abcdefghijklmnopqr";
    // The 28-byte key and the sizes around 28 and 256 cross both the key's wrap and the wrap of
    // the byte index. Empty input stays empty both ways, with no checksum byte added.
    for (const qsizetype size : {1, 2, 27, 28, 29, 255, 256, 257, 1000}) {
        const QByteArray bytes = RandomBytes(size);
        const auto encrypted = DataFromBytes(bytes)->Encrypt(key);
        EXPECT_EQ(encrypted->Size(), size + 1);
        EXPECT_EQ(encrypted->Decrypt(key)->Bytes(), bytes) << size;
    }
    EXPECT_TRUE(PureNew<TPureData>()->Encrypt("k")->IsEmpty());
    EXPECT_TRUE(PureNew<TPureData>()->Decrypt("k")->IsEmpty());
}

// A key differing only in its last byte fails the checksum. The loop then flips bit 0x10 of each
// byte in turn, the checksum byte included. An empty key raises before any work, with separate
// messages for encryption and decryption.
TEST(TPureDataEncryption, KeyAndChecksumFailuresRaise) {
    const QString invalid = u"Decryption error: Invalid checksum"_s;
    const auto encrypted = DataFromBytes(Hex("eaaaacc39539"));
    EXPECT_EQ(MessageOf<EPureEncryptionError>([&] { (void)encrypted->Decrypt("K3z"); }), invalid);
    // Any single changed byte shifts the sum or the checksum by a non-zero amount.
    for (qsizetype i = 0; i < encrypted->Size(); ++i) {
        QByteArray damaged = encrypted->Bytes();
        damaged[i] = char(damaged[i] ^ 0x10);
        EXPECT_EQ(MessageOf<EPureEncryptionError>([&] { (void)DataFromBytes(damaged)->Decrypt("K3y"); }),
                  invalid);
    }
    EXPECT_EQ(MessageOf<EPureEncryptionError>([] { (void)DataFromBytes("a")->Encrypt(""); }),
              u"Encryption error: Key has zero length"_s);
    EXPECT_EQ(MessageOf<EPureEncryptionError>([] { (void)DataFromBytes("a")->Decrypt(""); }),
              u"Decription error: Key has zero length"_s);
}
