#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A text encoding: converts text to bytes and back, tells its code page number and gives its
// byte-order mark (preamble), which may be empty. Conversions are strict: text or bytes that
// the encoding cannot represent give no result instead of silently altered data.
class TPureEncoding {
public:
    virtual ~TPureEncoding() = default;

    [[nodiscard]] virtual unsigned CodePage() const = 0;
    [[nodiscard]] virtual QByteArrayView Preamble() const = 0;
    // The preamble is neither written nor expected here; the data buffer handles it.
    [[nodiscard]] virtual std::optional<QByteArray> Encode(QStringView text) const = 0;
    [[nodiscard]] virtual std::optional<QString> Decode(QByteArrayView bytes) const = 0;
};

// UTF-8, code page 65001, preamble EF BB BF.
[[nodiscard]] const TPureEncoding& PureUtf8Encoding();
// 7-bit ASCII, code page 20127, no preamble.
[[nodiscard]] const TPureEncoding& PureAsciiEncoding();
