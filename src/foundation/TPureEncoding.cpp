/*
 * Implements the two shared encodings on Qt's strict converters. Each conversion returns nothing
 * rather than altered data.
 */
#include "TPureEncoding.h"

#include <algorithm>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

class TUtf8Encoding final : public TPureEncoding {
public:
    unsigned CodePage() const override { return 65001; }
    QByteArrayView Preamble() const override { return QByteArrayView("\xEF\xBB\xBF", 3); }

    std::optional<QByteArray> Encode(QStringView text) const override {
        // Stateless: each call converts its text alone, with no state carried over from earlier
        // calls.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        // A lone surrogate would otherwise become U+FFFD.
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }

    std::optional<QString> Decode(QByteArrayView bytes) const override {
        // ConvertInitialBom keeps a byte-order mark as U+FEFF: the caller has already dealt with the
        // preamble, so a mark still present belongs to the text.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
};

class TAsciiEncoding final : public TPureEncoding {
public:
    unsigned CodePage() const override { return 20127; }
    QByteArrayView Preamble() const override { return {}; }

    std::optional<QByteArray> Encode(QStringView text) const override {
        // Any character above 0x7F is rejected first, so the Latin-1 conversion that follows is
        // exact.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7F; }))
            return std::nullopt;
        return text.toLatin1();
    }

    std::optional<QString> Decode(QByteArrayView bytes) const override {
        // Bytes above 0x7F are rejected the same way, so Latin-1 decoding gives exactly the ASCII
        // characters.
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
            return std::nullopt;
        return QString::fromLatin1(bytes);
    }
};

} // namespace

// A function-local static is built once, on the first call, and lives for the whole program.
const TPureEncoding& PureUtf8Encoding() {
    static const TUtf8Encoding encoding;
    return encoding;
}

const TPureEncoding& PureAsciiEncoding() {
    static const TAsciiEncoding encoding;
    return encoding;
}
