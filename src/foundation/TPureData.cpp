/*
 * Implements a byte container that can be frozen against change, converted to and from text
 * through an encoding, Base64 and Base16, scrambled with a key and a checksum, and read from or
 * written to streams and files. The static factories create an empty object and run the matching
 * instance method on it, so they share its checks and errors. Each method that changes the bytes
 * calls CheckNotFrozen first, and copies of a frozen object return the object itself. Encoders
 * fill a text buffer sized in advance and pass it through Wrapped for optional line breaks.
 */
#include "TPureData.h"

#include "EPureException.h"
#include "PureFiles.h"
#include "PureLogs.h"
#include "TPureDataStream.h"
#include "TPureEncoding.h"
#include "TPureLog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace {

// The byte order mark as one UTF-16 character; the text conversions strip it before encoding and
// add it back according to the preamble processing.
constexpr QChar kByteOrderMark(0xFEFF);

// The standard Base64 alphabet: a character's index is its six-bit value, so encoding looks
// characters up directly.
constexpr char16_t kBase64Alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t kUpperHexDigits[] = u"0123456789ABCDEF";
constexpr char16_t kLowerHexDigits[] = u"0123456789abcdef";

// Values of the characters below 128 in Base64 text: 0 to 63, kPadding for "=", kSkipped for the
// characters that the decoder drops.
constexpr std::int8_t kSkipped = -1;
constexpr std::int8_t kPadding = 64;
// Built at compile time: every entry starts as kSkipped, then the 64 alphabet characters get their
// index and '=' gets kPadding; the decoder indexes it only with codes below 128.
constexpr std::array<std::int8_t, 128> kBase64Values = [] {
    std::array<std::int8_t, 128> values{};
    values.fill(kSkipped);
    for (int i = 0; i < 64; ++i)
        values[std::size_t(kBase64Alphabet[i])] = std::int8_t(i);
    values[std::size_t(u'=')] = kPadding;
    return values;
}();

// Upper- and lower-case digits map to the same value, so Base16 decoding accepts either case;
// every other character below 128 stays kSkipped.
constexpr std::array<std::int8_t, 128> kHexValues = [] {
    std::array<std::int8_t, 128> values{};
    values.fill(kSkipped);
    for (int i = 0; i < 16; ++i) {
        values[std::size_t(kUpperHexDigits[i])] = std::int8_t(i);
        values[std::size_t(kLowerHexDigits[i])] = std::int8_t(i);
    }
    return values;
}();

// The separator goes before every character whose index is a positive multiple of the line length.
QString Wrapped(QString text, std::optional<qsizetype> lineLength, QStringView separator) {
    // Without a line length the text stays unwrapped; a text no longer than one line also comes
    // back unchanged.
    if (!lineLength)
        return text;
    PURE_ASSERT(*lineLength > 0);
    if (text.size() <= *lineLength)
        return text;
    const qsizetype length = *lineLength;
    // Example: 10 characters, line length 4 and a two-character separator give 3 lines and a
    // result of 10 + 2 × 2 = 14 characters, with separators before indexes 4 and 8.
    const qsizetype lines = (text.size() + length - 1) / length;
    QString wrapped(text.size() + (lines - 1) * separator.size(), Qt::Uninitialized);
    const QChar* in = text.constData();
    QChar* out = wrapped.data();
    for (qsizetype start = 0; start < text.size(); start += length) {
        if (start > 0)
            out = std::copy(separator.begin(), separator.end(), out);
        // The last line may be shorter than the line length.
        const qsizetype count = std::min(length, text.size() - start);
        out = std::copy_n(in + start, count, out);
    }
    return wrapped;
}

[[noreturn]] void RaisePaddingPosition() {
    throw EPureConversionError(
        u"%o: Cannot decode Base64 (incorrect count or position of padding char \"=\")",
        PureClassOf<TPureData>());
}

// Gives writable UTF-16 storage of a text, so the encoders can fill a buffer created with
// Qt::Uninitialized one character at a time.
char16_t* Characters(QString& text) {
    return reinterpret_cast<char16_t*>(text.data());
}

} // namespace

// Moves the given bytes in without checking their size.
TPureData::TPureData(QByteArray bytes) noexcept
    : fBytes(std::move(bytes)) {}

// Out of line: the stream is a complete type only here.
TPureData::~TPureData() = default;

// Each factory creates an empty object and runs the matching instance method, so it raises the
// same errors; the result is not frozen.
YPureData TPureData::CreateWithSize(qsizetype size) {
    auto data = PureNew<TPureData>();
    data->SetSize(size);
    return data;
}

YPureData TPureData::CopiedFrom(QByteArrayView bytes) {
    PURE_ASSERT(bytes.size() <= kMaxSize);
    return PureNew<TPureData>(bytes.toByteArray());
}

YPureData TPureData::EncodedFromStringUsing(const TPureEncoding& encoding, TPurePreambleProcessing processing,
                                            QStringView text) {
    auto data = PureNew<TPureData>();
    data->EncodeFromStringUsing(encoding, processing, text);
    return data;
}

YPureData TPureData::DecodedFromBase64(QStringView text) {
    auto data = PureNew<TPureData>();
    data->DecodeFromBase64(text);
    return data;
}

YPureData TPureData::DecodedFromBase16(QStringView text) {
    auto data = PureNew<TPureData>();
    data->DecodeFromBase16(text);
    return data;
}

YPureData TPureData::ReadedFromFile(const QString& path) {
    auto data = PureNew<TPureData>();
    data->ReadFromFile(path);
    return data;
}

YPureData TPureData::ReadedFromStream(QIODevice& stream) {
    auto data = PureNew<TPureData>();
    data->ReadFromStream(stream);
    return data;
}

YPureData TPureData::ReadedFromStream(QIODevice& stream, qsizetype maximumSize) {
    auto data = PureNew<TPureData>();
    data->ReadFromStream(stream, maximumSize);
    return data;
}

// Copies ---------------------------------------------------------------------------------------------

YPureCopyable TPureData::Copy() const {
    // A frozen object can no longer change, so it serves as its own copy; the const_cast only lets
    // the reference type hold it.
    if (fIsFrozen)
        return YPureCopyable(const_cast<TPureData*>(this));
    return MutableCopy();
}

YPureData TPureData::MutableCopy() const {
    // QByteArray shares the bytes until one side changes them.
    return PureNew<TPureData>(fBytes);
}

// As in Copy, a frozen object returns itself; otherwise a separate copy is made and frozen, and
// this object stays mutable.
YPureImmutableData TPureData::FrozenCopy() const {
    if (fIsFrozen)
        return YPureImmutableData(this);
    auto copy = MutableCopy();
    copy->Freeze();
    return copy;
}

YPureData TPureData::CopyRange(qsizetype position, qsizetype size) const {
    // A negative position shortens the range by the part before the start: position -2 with size 5
    // becomes position 0 with size 3.
    if (position < 0) {
        size += position;
        position = 0;
    }
    // A range that ends up empty, or starts at or past the end, gives a new empty object instead
    // of raising.
    if (size <= 0 || position >= Size())
        return PureNew<TPureData>();
    // The size is clipped to the end: with 10 bytes, position 8 and size 5 copy 2 bytes.
    return PureNew<TPureData>(fBytes.mid(position, std::min(size, Size() - position)));
}

// The destination must hold at least Size bytes; empty data writes nothing.
void TPureData::CopyTo(void* destination) const {
    if (IsNotEmpty())
        std::memcpy(destination, fBytes.constData(), std::size_t(Size()));
}

// Equal only to another TPureData with the same bytes; the frozen state is not compared.
bool TPureData::IsEqual(const TPureObject* other) const {
    const auto* data = dynamic_cast<const TPureData*>(other);
    return data && data->fBytes == fBytes;
}

// Derived from the size alone: equal bytes have equal sizes, so objects that IsEqual calls equal
// get equal hashes.
TPureHash TPureData::Hash() const {
    return NormalizedHash(Size());
}

QString TPureData::InfoDetails() const {
    // Shows at most the first 100 bytes as printable characters, followed by "... " when the data
    // is longer.
    constexpr qsizetype kPreviewSize = 100;
    return FormatWithObjects(u"Size=%d, Preview=%s", Size(),
                             u'[' + Preview(std::nullopt, {}, kPreviewSize) + u']' +
                                 (Size() > kPreviewSize ? u"... "_s : QString()));
}

// Modification --------------------------------------------------------------------------------------

void TPureData::CheckNotFrozen() const {
    // Called first by every method that changes the bytes, so a frozen object raises before
    // anything is touched.
    if (fIsFrozen)
        throw EPureError(u"Modification frozen %o.", this);
}

void TPureData::SetSize(qsizetype size) {
    CheckNotFrozen();
    PURE_ASSERT(size >= 0 && size <= kMaxSize);
    // Growing fills the new bytes with zeros; shrinking drops the tail.
    fBytes.resize(size, '\0');
}

void TPureData::Reserve(qsizetype capacity) {
    CheckNotFrozen();
    PURE_ASSERT(capacity <= kMaxSize);
    fBytes.reserve(capacity);
}

void TPureData::Append(QByteArrayView bytes) {
    CheckNotFrozen();
    // Written as a subtraction, so the check itself cannot overflow when the sizes are near
    // kMaxSize.
    PURE_ASSERT(bytes.size() <= kMaxSize - Size());
    fBytes.append(bytes);
}

void TPureData::CopyFrom(QByteArrayView bytes) {
    CheckNotFrozen();
    PURE_ASSERT(bytes.size() <= kMaxSize);
    fBytes = bytes.toByteArray();
}

void TPureData::SetBytes(QByteArray bytes) {
    CheckNotFrozen();
    PURE_ASSERT(bytes.size() <= kMaxSize);
    fBytes = std::move(bytes);
}

QByteArray TPureData::TakeBytes() {
    CheckNotFrozen();
    // Leaves this object empty and hands over its bytes.
    return std::exchange(fBytes, QByteArray());
}

void TPureData::Freeze() {
    CheckNotFrozen();
    // Freezing twice raises, because CheckNotFrozen runs first; nothing makes the object mutable
    // again.
    fIsFrozen = true;
}

// Text ----------------------------------------------------------------------------------------------

void TPureData::EncodeFromStringUsing(const TPureEncoding& encoding, TPurePreambleProcessing processing,
                                      QStringView text) {
    CheckNotFrozen();
    // A leading byte order mark is stripped before encoding, because in bytes the encoding's own
    // preamble stands for it.
    const bool marked = text.startsWith(kByteOrderMark);
    if (marked)
        text = text.sliced(1);
    std::optional<QByteArray> bytes = encoding.Encode(text);
    if (!bytes)
        throw EPureConversionError(u"Cannot encode string to data using codepage %u.", encoding.CodePage());
    // The preamble is written when it is always requested, or when it is kept and the text had a
    // mark; any other processing value writes none.
    if (processing == ppWithPreamble || (processing == ppKeepPreamble && marked))
        bytes->prepend(encoding.Preamble());
    // SetBytes checks the frozen state and the size again before the new bytes replace the old
    // ones.
    SetBytes(std::move(*bytes));
}

QString TPureData::DecodeToStringUsing(const TPureEncoding& encoding,
                                       TPurePreambleProcessing processing) const {
    QByteArrayView bytes(fBytes);
    const QByteArrayView preamble = encoding.Preamble();
    // An empty preamble never counts as a mark, so for encodings without one every byte is
    // decoded.
    const bool marked = !preamble.isEmpty() && bytes.startsWith(preamble);
    if (marked)
        bytes = bytes.sliced(preamble.size());
    std::optional<QString> text = encoding.Decode(bytes);
    if (!text)
        throw EPureConversionError(u"Cannot decode %o to string using codepage %u.", this,
                                   encoding.CodePage());
    // Mirrors encoding: the mark character comes back as the first character under the same rule.
    if (processing == ppWithPreamble || (processing == ppKeepPreamble && marked))
        text->prepend(kByteOrderMark);
    return std::move(*text);
}

// Base64 and Base16 ---------------------------------------------------------------------------------

QString TPureData::EncodeToBase64(std::optional<qsizetype> lineLength, QStringView separator) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(fBytes.constData());
    const qsizetype size = Size();
    // Every started group of three bytes gives four characters: 4 bytes give (4 + 2) / 3 × 4 = 8
    // characters.
    QString text((size + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* out = Characters(text);
    qsizetype i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes form a 24-bit group that is cut into four six-bit indexes, highest first.
        const unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = kBase64Alphabet[group >> 18];
        *out++ = kBase64Alphabet[(group >> 12) & 0x3F];
        *out++ = kBase64Alphabet[(group >> 6) & 0x3F];
        *out++ = kBase64Alphabet[group & 0x3F];
    }
    if (const qsizetype left = size - i; left > 0) {
        // One leftover byte gives two characters and "=="; two give three characters and "=". The
        // missing bytes count as zero bits.
        const unsigned group = unsigned(bytes[i]) << 16 | (left == 2 ? unsigned(bytes[i + 1]) << 8 : 0u);
        *out++ = kBase64Alphabet[group >> 18];
        *out++ = kBase64Alphabet[(group >> 12) & 0x3F];
        *out++ = left == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : u'=';
        *out++ = u'=';
    }
    return Wrapped(std::move(text), lineLength, separator);
}

void TPureData::DecodeFromBase64(QStringView text) {
    CheckNotFrozen();
    // Cleared first, and filled again only at the end, so a decoding error leaves the data empty.
    fBytes.clear();
    // Decoded in one pass while the text is checked: sextets are collected four at a time, every
    // character outside the alphabet is dropped, and "=" may only end the text (at most two of them).
    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    // Full groups fill at most text.size() / 4 × 3 bytes of the buffer and an unfinished group at
    // most 2 more, so writing through out stays inside it.
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    unsigned group = 0;
    qsizetype significant = 0;
    qsizetype padding = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Characters at or above 128 cannot be looked up and are dropped, just as line breaks,
        // spaces and other kSkipped characters are.
        if (code >= 128)
            continue;
        const std::int8_t value = kBase64Values[code];
        if (value == kSkipped)
            continue;
        // An "=" may be followed by one more "=" and nothing else.
        if (value == kPadding) {
            if (++padding > 2)
                RaisePaddingPosition();
            continue;
        }
        // A significant character after "=" means the padding stood inside the text, as in "ab=c",
        // which raises.
        if (padding > 0)
            RaisePaddingPosition();
        // Older sextets shift above bit 24, but every byte written is cut to eight bits, so the
        // group needs no masking.
        group = group << 6 | unsigned(value);
        // Every fourth significant character completes 24 bits, which are written as three bytes,
        // highest first.
        if (++significant % 4 == 0) {
            *out++ = (unsigned char)(group >> 16);
            *out++ = (unsigned char)(group >> 8);
            *out++ = (unsigned char)group;
        }
    }
    // The length counts both significant and padding characters; a multiple of 4 means the last
    // group is complete.
    if (const qsizetype length = significant + padding; length % 4 != 0) {
        // With padding present, the count must already be a multiple of 4: two significant
        // characters and one "=" raise.
        if (padding > 0)
            throw EPureConversionError(u"%o: Cannot decode Base64 (incorrect count of padding char \"=\").",
                                       PureClassOf<TPureData>());
        // A single leftover character holds only six bits, which is less than a byte, so it cannot
        // be decoded.
        if (length % 4 == 1)
            throw EPureConversionError(u"%o: Cannot decode Base64 (incorrect count of significant chars).",
                                       PureClassOf<TPureData>());
        // Two or three characters without padding are decoded anyway, with a warning that names
        // how many "=" were missing: 2 leftover characters mean 2.
        PureLog().Warning(
            this,
            u"DecodeFromBase64: Padding (%d x \"=\") had to be additionally append before decoding "
            u"to binary data.",
            4 - length % 4);
    }
    // The last two or three sextets of an unfinished group give one or two bytes.
    switch (significant % 4) {
    // Two sextets hold 12 bits: the top 8 form one byte and the low 4 are dropped.
    case 2:
        *out++ = (unsigned char)(group >> 4);
        break;
    // Three sextets hold 18 bits: bits 17 to 10 and 9 to 2 form two bytes, and the low 2 are
    // dropped.
    case 3:
        *out++ = (unsigned char)(group >> 10);
        *out++ = (unsigned char)(group >> 2);
        break;
    default:
        break;
    }
    // Cuts the buffer down to the bytes actually written.
    bytes.truncate(out - reinterpret_cast<unsigned char*>(bytes.data()));
    fBytes = std::move(bytes);
}

QString TPureData::EncodeToBase16(TPureLetterCase letterCase, std::optional<qsizetype> lineLength,
                                  QStringView separator) const {
    // Each byte gives two digits, high nibble first: 0xA7 becomes "A7" in upper case and "a7" in
    // lower case.
    const char16_t* digits = letterCase == lcUpper ? kUpperHexDigits : kLowerHexDigits;
    QString text(Size() * 2, Qt::Uninitialized);
    char16_t* out = Characters(text);
    for (const char byte : fBytes) {
        *out++ = digits[static_cast<unsigned char>(byte) >> 4];
        *out++ = digits[byte & 0x0F];
    }
    return Wrapped(std::move(text), lineLength, separator);
}

void TPureData::DecodeFromBase16(QStringView text) {
    CheckNotFrozen();
    fBytes.clear();
    // Leaves room for one byte per two characters, which is the most the digits can fill.
    QByteArray bytes(text.size() / 2 + 1, Qt::Uninitialized);
    char* out = bytes.data();
    // A value of -1 means no high digit is waiting; otherwise it holds the first digit of the
    // current pair.
    int high = -1;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Any character that is not a hex digit, such as a space or a line break, is dropped, so
        // wrapped or grouped hex text decodes as it is.
        const std::int8_t value = code < 128 ? kHexValues[code] : kSkipped;
        if (value == kSkipped)
            continue;
        if (high < 0) {
            high = value;
        } else {
            *out++ = char(high << 4 | value);
            high = -1;
        }
    }
    // A digit still waiting at the end means the count of digits was odd; the data stays empty
    // because it was cleared first.
    if (high >= 0)
        throw EPureConversionError(u"%s.DecodeFromBase16 error (odd count of encoding hex digits).",
                                   ClassName());
    bytes.truncate(out - bytes.constData());
    fBytes = std::move(bytes);
}

QString TPureData::Preview(std::optional<qsizetype> lineLength, QStringView separator,
                           std::optional<qsizetype> maximumSize) const {
    // A negative maximum is an assertion failure; without a maximum every byte is previewed.
    PURE_ASSERT(!maximumSize || *maximumSize >= 0);
    const qsizetype size = maximumSize ? std::min(*maximumSize, Size()) : Size();
    QString text(size, Qt::Uninitialized);
    char16_t* out = Characters(text);
    // Printable ASCII from 32 to 126 is kept, and any other byte, including those above 127,
    // becomes '.'.
    for (const char byte : QByteArrayView(fBytes).first(size))
        *out++ = byte >= 32 && byte <= 126 ? char16_t(byte) : u'.';
    return Wrapped(std::move(text), lineLength, separator);
}

// Encryption ----------------------------------------------------------------------------------------

// Every step works on bytes, so all sums wrap modulo 256.
YPureData TPureData::Encrypt(QByteArrayView key) const {
    // An empty key raises before anything else, because every byte step indexes into it.
    if (key.isEmpty())
        throw EPureEncryptionError(u"Encryption error: Key has zero length"_s);
    // Empty data encrypts to empty data, with no checksum byte.
    if (IsEmpty())
        return PureNew<TPureData>();
    const auto* in = reinterpret_cast<const quint8*>(fBytes.constData());
    const auto* keyBytes = reinterpret_cast<const quint8*>(key.data());
    const qsizetype n = Size();
    const qsizetype k = key.size();
    // The output is one byte longer than the input, because the last byte carries the checksum.
    QByteArray out(n + 1, Qt::Uninitialized);
    quint8 sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype p = i % k;
        // Each byte is added to the key byte at i mod k and to the low byte of its index, then
        // XORed with the key byte mirrored from the end. Example: key bytes 1, 2 and data byte 10
        // at index 0 give (10 + 1 + 0) XOR 2 = 9.
        out[i] = char(quint8(in[i] + keyBytes[p] + quint8(i)) ^ keyBytes[k - 1 - p]);
        // The checksum is the sum of the plain bytes modulo 256.
        sum = quint8(sum + in[i]);
    }
    const qsizetype p = n % k;
    // The sum is masked like a byte at index n: in the example, sum 10 at index 1 gives (2 + 10 +
    // 1) XOR 1 = 12.
    out[n] = char(quint8(keyBytes[p] + sum + quint8(n)) ^ keyBytes[k - 1 - p]);
    return PureNew<TPureData>(std::move(out));
}

YPureData TPureData::Decrypt(QByteArrayView key) const {
    if (key.isEmpty())
        throw EPureEncryptionError(u"Decription error: Key has zero length"_s);
    if (IsEmpty())
        return PureNew<TPureData>();
    const auto* in = reinterpret_cast<const quint8*>(fBytes.constData());
    const auto* keyBytes = reinterpret_cast<const quint8*>(key.data());
    // The last byte is the checksum, so n plain bytes come from Size - 1 bytes; a single byte
    // decrypts to empty data once its checksum has been checked.
    const qsizetype n = Size() - 1;
    const qsizetype k = key.size();
    QByteArray out(n, Qt::Uninitialized);
    quint8 sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype p = i % k;
        // Undoes the encryption steps in reverse order: XOR with the mirrored key byte, then
        // subtract the key byte and the index. In the example, (9 XOR 2) - 1 - 0 = 10.
        const quint8 plain = quint8((in[i] ^ keyBytes[k - 1 - p]) - keyBytes[p] - quint8(i));
        out[i] = char(plain);
        sum = quint8(sum + plain);
    }
    const qsizetype p = n % k;
    // The checksum byte is unmasked the same way and must equal the recomputed sum, as (12 XOR 1)
    // - 2 - 1 = 10 does in the example; when they differ, it raises and returns no data.
    if (quint8((in[n] ^ keyBytes[k - 1 - p]) - keyBytes[p] - quint8(n)) != sum)
        throw EPureEncryptionError(u"Decryption error: Invalid checksum"_s);
    return PureNew<TPureData>(std::move(out));
}

// Streams and files ---------------------------------------------------------------------------------

std::unique_ptr<TPureDataStream> TPureData::CreateStream() const {
    // The const overload gives a read-only stream; the cast only lets the reference type hold this
    // object, which the stream then references.
    return std::make_unique<TPureDataStream>(YPureData(const_cast<TPureData*>(this)), QIODevice::ReadOnly);
}

std::unique_ptr<TPureDataStream> TPureData::CreateStream() {
    // The non-const overload gives a stream that can also write, so the same data can be read and
    // changed through it.
    return std::make_unique<TPureDataStream>(YPureData(this), QIODevice::ReadWrite);
}

TPureDataStream& TPureData::Stream() {
    // Created once and kept; it holds only a weak reference, because this object owns it through
    // fStream and a strong one would form a cycle.
    if (!fStream)
        fStream = std::make_unique<TPureDataStream>(WeakReference());
    // Rewound on every call, so each caller starts at the first byte of the shared stream.
    fStream->seek(0);
    return *fStream;
}

void TPureData::ReadFromStream(QIODevice& stream) {
    CheckNotFrozen();
    // Reads to the end of the stream; a result larger than kMaxSize is an assertion failure.
    QByteArray bytes = stream.readAll();
    PURE_ASSERT(bytes.size() <= kMaxSize);
    fBytes = std::move(bytes);
}

void TPureData::ReadFromStream(QIODevice& stream, qsizetype maximumSize) {
    CheckNotFrozen();
    PURE_ASSERT(maximumSize >= 0 && maximumSize <= kMaxSize);
    // Sized to the maximum first so that reads go straight into the bytes; the unused tail is cut
    // off afterwards.
    fBytes.resize(maximumSize);
    qsizetype filled = 0;
    while (filled < maximumSize) {
        // A read may return fewer bytes than asked, so the loop repeats: with maximum 10 and 4
        // bytes available, the first read gives 4, the next gives 0 and ends the loop, and the
        // data keeps 4 bytes.
        const qint64 count = stream.read(fBytes.data() + filled, maximumSize - filled);
        if (count < 0) {
            // On an error nothing partial is kept: the data is emptied before raising.
            fBytes.clear();
            throw EPureFileError(u"Stream read error. %s", stream.errorString());
        }
        if (count == 0)
            break;
        filled += count;
    }
    fBytes.truncate(filled);
}

void TPureData::WriteToStream(QIODevice& stream) const {
    if (IsEmpty())
        return;
    // A short write counts as a failure, just like an error return.
    if (stream.write(fBytes) != Size())
        throw EPureFileError(u"Stream write error. %s", stream.errorString());
}

void TPureData::ReadFromFile(const QString& path) {
    CheckNotFrozen();
    fBytes = ReadWholeFile(path, kMaxSize);
}

void TPureData::WriteToFile(const QString& path, TPureDataWritingOptions options, unsigned mode) const {
    // Appending and atomic replacement exclude each other; asking for both is an assertion
    // failure.
    if (options.testFlag(woAppend) && options.testFlag(woAtomically))
        PureAssertionFailed("Options woAtomically and woAppend cannot be used together.", __FILE__, __LINE__);
    // Without atomic replacement the whole file is written, appended to when woAppend is set.
    if (options.testFlag(woAtomically))
        ReplaceFileAtomically(path, fBytes, mode, ClassName());
    else
        WriteWholeFile(path, fBytes, options.testFlag(woAppend), mode);
}

// Free functions ------------------------------------------------------------------------------------

YPureData DataFromBytes(QByteArray bytes) {
    // Wraps the bytes in a new mutable object; sizes above kMaxSize are an assertion failure.
    PURE_ASSERT(bytes.size() <= TPureData::kMaxSize);
    return PureNew<TPureData>(std::move(bytes));
}

// Copies the listed bytes into a new mutable object: {0x01, 0x02} gives two bytes.
YPureData DataFromBytes(std::initializer_list<unsigned char> bytes) {
    return PureNew<TPureData>(
        QByteArray(reinterpret_cast<const char*>(std::data(bytes)), qsizetype(bytes.size())));
}
