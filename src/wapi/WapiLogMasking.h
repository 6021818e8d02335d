#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Which secrets can reach the log: none. Everything a web call writes to its trace passes one of
// these maskers first, the bodies it sends (passwords in JSON) and the header blocks of the wire
// (credentials of Basic and other authorization schemes).

// The bytes with the string value of every JSON member named "Password" replaced by one
// asterisk per character (UTF-16 code unit, as the proxy login counts them), so that a body
// can be shown or logged without its passwords. It scans tokens rather than parsing, so a
// body that is cut short or is no JSON at all is masked as far as it goes; a value left
// unterminated is masked to the end.
[[nodiscard]] QByteArray WapiMaskedPasswords(QByteArrayView bytes);

// The block of header lines with the credentials of every Authorization and Proxy-Authorization
// line shown as one asterisk per byte, the scheme kept, so that a trace of the wire holds no
// secret. Lines end with LF or CR LF; the CR is kept.
[[nodiscard]] QByteArray WapiMaskedAuthorization(QByteArrayView block);
