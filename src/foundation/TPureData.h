#pragma once

#include "PureGlobals.h"

#include <initializer_list>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QString>
#include <QStringView>

class QIODevice;
class TPureDataStream;
class TPureEncoding;

// How a byte-order mark travels between text and bytes: dropped, kept when the source had one,
// or always present.
enum TPurePreambleProcessing { ppWithoutPreamble, ppKeepPreamble, ppWithPreamble };

enum TPureLetterCase { lcLower, lcUpper };

enum TPureDataWritingOption : unsigned { woAppend = 0x1, woAtomically = 0x2 };
Q_DECLARE_FLAGS(TPureDataWritingOptions, TPureDataWritingOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPureDataWritingOptions)

// Permissions of a newly created file (before the umask): ordinary, or readable by the owner only
// (files holding credentials).
constexpr unsigned kPureFileModeOrdinary = 0644;
constexpr unsigned kPureFileModePrivate = 0600;

class TPureData;
// The full interface of a buffer; the immutable interface is a const handle.
using YPureData = TRef<TPureData>;
using YPureImmutableData = TRef<const TPureData>;

// The system's byte buffer: request and response bodies, file contents, encrypted values. The
// bytes live in one contiguous QByteArray, which can be moved in and out without copying. A frozen
// buffer refuses every modification and may then be read by several threads; otherwise one thread
// at a time.
class TPureData final : public TPureCopyable {
public:
    static constexpr qsizetype kMaxSize = 0x7FFFFFF7;

    // Takes the bytes as they are; DataFromBytes checks the size.
    explicit TPureData(QByteArray bytes = {}) noexcept;
    ~TPureData() override;

    [[nodiscard]] static YPureData CreateWithSize(qsizetype size);
    [[nodiscard]] static YPureData CopiedFrom(QByteArrayView bytes);
    [[nodiscard]] static YPureData EncodedFromStringUsing(const TPureEncoding& encoding,
                                                          TPurePreambleProcessing processing,
                                                          QStringView text);
    [[nodiscard]] static YPureData DecodedFromBase64(QStringView text);
    [[nodiscard]] static YPureData DecodedFromBase16(QStringView text);
    [[nodiscard]] static YPureData ReadedFromFile(const QString& path);
    [[nodiscard]] static YPureData ReadedFromStream(QIODevice& stream);
    [[nodiscard]] static YPureData ReadedFromStream(QIODevice& stream, qsizetype maximumSize);

    // Reading.
    [[nodiscard]] qsizetype Size() const noexcept { return fBytes.size(); }
    [[nodiscard]] static constexpr qsizetype MaxSize() noexcept { return kMaxSize; }
    // The first byte, null when the buffer is empty.
    [[nodiscard]] const char* Buffer() const noexcept {
        return fBytes.isEmpty() ? nullptr : fBytes.constData();
    }
    [[nodiscard]] const QByteArray& Bytes() const noexcept { return fBytes; }
    [[nodiscard]] bool IsEmpty() const noexcept { return fBytes.isEmpty(); }
    [[nodiscard]] bool IsNotEmpty() const noexcept { return !fBytes.isEmpty(); }
    [[nodiscard]] bool IsFrozen() const noexcept { return fIsFrozen; }
    [[nodiscard]] bool StartsWith(QByteArrayView bytes) const { return fBytes.startsWith(bytes); }
    [[nodiscard]] bool EndsWith(QByteArrayView bytes) const { return fBytes.endsWith(bytes); }

    // The buffer itself when frozen, else a new buffer with the same bytes.
    [[nodiscard]] YPureCopyable Copy() const override;
    [[nodiscard]] YPureData MutableCopy() const;
    [[nodiscard]] YPureImmutableData FrozenCopy() const;
    // The bytes from position up to size or the end. A negative position shortens the size by its
    // amount; a size that is not positive or a position past the end gives an empty buffer.
    [[nodiscard]] YPureData CopyRange(qsizetype position, qsizetype size) const;
    // Copies Size() bytes to destination.
    void CopyTo(void* destination) const;

    [[nodiscard]] QString DecodeToStringUsing(const TPureEncoding& encoding,
                                              TPurePreambleProcessing processing) const;
    // Without a line length the text is one line; otherwise lines of that many characters joined by
    // the separator.
    [[nodiscard]] QString EncodeToBase64(std::optional<qsizetype> lineLength = std::nullopt,
                                         QStringView separator = u"\r\n") const;
    [[nodiscard]] QString EncodeToBase16(TPureLetterCase letterCase,
                                         std::optional<qsizetype> lineLength = std::nullopt,
                                         QStringView separator = u"\r\n") const;
    // The printable bytes (32 to 126) as they are, every other byte as ".".
    [[nodiscard]] QString Preview(std::optional<qsizetype> lineLength = std::nullopt,
                                  QStringView separator = u"\r\n",
                                  std::optional<qsizetype> maximumSize = std::nullopt) const;

    // The keyed byte scheme of stored passwords: n bytes give n + 1 with a checksum byte.
    [[nodiscard]] YPureData Encrypt(QByteArrayView key) const;
    [[nodiscard]] YPureData Decrypt(QByteArrayView key) const;

    // A new stream that keeps the buffer alive and belongs to the caller; read-only through an
    // immutable handle.
    [[nodiscard]] std::unique_ptr<TPureDataStream> CreateStream() const;
    [[nodiscard]] std::unique_ptr<TPureDataStream> CreateStream();
    // mode: the permissions of a newly created file. An atomic write replaces the target in one
    // step, so that readers see either the old or the new contents and a failure leaves the old.
    void WriteToFile(const QString& path, TPureDataWritingOptions options = {},
                     unsigned mode = kPureFileModeOrdinary) const;
    // A stream that takes fewer bytes than offered raises EPureFileError.
    void WriteToStream(QIODevice& stream) const;

    [[nodiscard]] QString InfoDetails() const override;
    using TPureObject::IsEqual;
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    [[nodiscard]] TPureHash Hash() const override;

    // Modifying; each raises EPureError on a frozen buffer. Growing fills with zero bytes.
    void SetSize(qsizetype size);
    void Reserve(qsizetype capacity);
    void Append(QByteArrayView bytes);
    void CopyFrom(QByteArrayView bytes);
    void SetBytes(QByteArray bytes);
    // Moves the bytes out, leaving the buffer empty.
    [[nodiscard]] QByteArray TakeBytes();
    void EncodeFromStringUsing(const TPureEncoding& encoding, TPurePreambleProcessing processing,
                               QStringView text);
    void DecodeFromBase64(QStringView text);
    void DecodeFromBase16(QStringView text);
    void ReadFromFile(const QString& path);
    // Everything from the stream's position to its end.
    void ReadFromStream(QIODevice& stream);
    void ReadFromStream(QIODevice& stream, qsizetype maximumSize);
    void Freeze();
    // The buffer's own stream, positioned at 0. It holds the buffer by its weak reference, so that
    // the buffer is not kept alive by its own stream, and is destroyed with the buffer.
    [[nodiscard]] TPureDataStream& Stream();

private:
    friend class TPureDataStream;
    void CheckNotFrozen() const;

    QByteArray fBytes;
    std::unique_ptr<TPureDataStream> fStream;
    bool fIsFrozen = false;
};

// A buffer holding the bytes (an empty buffer for an empty array).
[[nodiscard]] YPureData DataFromBytes(QByteArray bytes);
[[nodiscard]] YPureData DataFromBytes(std::initializer_list<unsigned char> bytes);
