/*
 * Turns server data and the program's small HTML into what the command line prints: plain text,
 * aligned tables, JSON and a sha256sum file. PlainTextFromHtml walks from tag to tag and passes
 * the text between tags through TextRun, which collapses white space before it decodes entities;
 * TidyLines then trims the lines. Text from outside passes through TerminalSafeText before it is
 * printed, and JsonOutput escapes the same screen-affecting characters after the JSON is
 * serialised.
 */
#include "CliFormat.h"

#include "CliTexts.h"
#include "Kapi.h"
#include "Pure.h"
#include "PureAssert.h"
#include "TTitledMessage.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

// The entities the program's texts and a server's message may contain; numeric ones are
// decoded separately.
const QHash<QString, QChar> kEntities = {{u"amp"_s, u'&'},
                                         {u"lt"_s, u'<'},
                                         {u"gt"_s, u'>'},
                                         {u"quot"_s, u'"'},
                                         {u"apos"_s, u'\''},
                                         {u"nbsp"_s, QChar(0xA0)},
                                         {u"ndash"_s, QChar(0x2013)},
                                         {u"mdash"_s, QChar(0x2014)},
                                         {u"bdquo"_s, QChar(0x201E)},
                                         {u"ldquo"_s, QChar(0x201C)},
                                         {u"rdquo"_s, QChar(0x201D)},
                                         {u"hellip"_s, QChar(0x2026)}};

// Copies the text between matches; from marks the first character not yet copied. Example:
// "a&lt;b" copies "a", appends "<" and moves from past ";". A match that does not decode leaves
// from where it is, so the next copy takes it along as written.
QString DecodeEntities(QStringView text) {
    // The lengths are bounded: up to 7 decimal digits, up to 6 hex digits, names of 2 to 8
    // letters. So "&#;" or "&x;" never match.
    static const QRegularExpression entity(u"&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"_s);
    QString result;
    qsizetype from = 0;
    for (auto match = entity.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        const QString name = next.captured(1);
        QString decoded;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // Zero, anything above U+10FFFF and the surrogate range D800 to DFFF are not decoded.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t character = code;
                // A code above U+FFFF becomes a surrogate pair. Example: "&#x1F600;" gives two
                // UTF-16 units.
                decoded = QString::fromUcs4(&character, 1);
            }
        } else if (const auto found = kEntities.constFind(name); found != kEntities.cend()) {
            decoded = *found;
        }
        if (decoded.isEmpty())
            continue; // unknown: shown as written
        result += text.mid(from, next.capturedStart() - from);
        result += decoded;
        from = next.capturedEnd();
    }
    result += text.mid(from);
    return result;
}

// A run of text between tags: white space collapsed as a browser does, entities decoded after,
// so that an encoded non-breaking space survives.
QString TextRun(QStringView run) {
    static const QRegularExpression whiteSpace(u"[ \\t\\r\\n\\f]+"_s);
    // The class names only ASCII blanks, so a literal U+00A0 in the source is kept as well.
    return DecodeEntities(run.toString().replace(whiteSpace, u" "_s));
}

// The address of an anchor tag ("a href=..."), quoted or not.
QString LinkAddress(QStringView tag) {
    // Groups 1 to 3 take a double-quoted, a single-quoted or a bare value. Only the first href in
    // the tag is used.
    static const QRegularExpression href(u"\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = href.match(tag);
    if (!match.hasMatch())
        return {};
    // An empty quoted value has length 0 in every group and gives no address, so the link then
    // gets no suffix.
    for (int group = 1; group <= 3; ++group)
        if (match.capturedLength(group) > 0)
            return DecodeEntities(match.capturedView(group));
    return {};
}

// Trailing and leading blanks of each line go: "<br>" followed by a space in the source must
// not indent the next line.
QString TidyLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    // Empty lines are dropped only at the ends; empty lines inside stay, so "<br><br>" keeps its
    // paragraph break.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString VersionText(const TKapiProduct& product) {
    // The table shows three parts of the version; the JSON shows all four.
    return product.Version()->ToStringWithFormat(u"%d.%.2d.%.3d");
}

QString SubscriptionText(const TKapiProduct& product) {
    return FormatWithObjects(product.SubscriptionValid() ? CliSubscriptionValid : CliSubscriptionEnded,
                             KapiDateText(product.SubscriptionEndDate()));
}

bool IsBidiControl(char16_t code) {
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace

// There is no default branch, so any identifier not listed leaves the switch and gets ecFailure.
TCliExitCode ExitCodeFor(TKapiErrorId identifier) {
    switch (identifier) {
    case eiAccessDenied:
        return ecAccessDenied;
    case eiProxyAuthorizationError:
        return ecProxyAuthorization;
    case eiServiceUnavailable:
    case eiDownloadUnavailable:
        return ecUnavailable;
    case eiCommunicationError:
        return ecCommunication;
    case eiSaveFilesError:
        return ecSaving;
    }
    return ecFailure;
}

// Text runs from one '<' to the next '>'. A '<' with no '>' after it ends the walk, and the rest
// is kept as text. linkStart marks where the anchor's text begins, so that at "</a>" that text can
// be compared with the address.
QString PlainTextFromHtml(QStringView html) {
    QString text;
    QString linkAddress;      // of the open anchor
    qsizetype linkStart = -1; // where the anchor's text begins in text
    qsizetype position = 0;
    while (position < html.size()) {
        const qsizetype tagStart = html.indexOf(u'<', position);
        const qsizetype tagEnd = tagStart < 0 ? -1 : html.indexOf(u'>', tagStart);
        if (tagStart < 0 || tagEnd < 0) {
            text += TextRun(html.mid(position));
            break;
        }
        text += TextRun(html.mid(position, tagStart - position));
        const QStringView tag = html.mid(tagStart + 1, tagEnd - tagStart - 1).trimmed();
        // The name is the letters and digits after an optional slash: "br/" reads as "br". A tag
        // with no such name, like a comment, is dropped. Opening and closing p or div tags each
        // give a line break, and TidyLines trims the extra breaks at the ends.
        static const QRegularExpression nameExpression(u"^(/?)([A-Za-z0-9]+)"_s);
        const QRegularExpressionMatch name = nameExpression.match(tag);
        const bool closing = name.capturedLength(1) > 0;
        const QString tagName = name.captured(2).toLower();
        if (tagName == u"br" || tagName == u"p" || tagName == u"div") {
            text += u'\n';
        } else if (tagName == u"a" && !closing) {
            linkAddress = LinkAddress(tag);
            linkStart = text.size();
        } else if (tagName == u"a" && closing) {
            // A link that shows its own address needs it only once.
            if (!linkAddress.isEmpty() && linkStart >= 0 && text.mid(linkStart).trimmed() != linkAddress)
                text += u" ("_s + linkAddress + u')';
            linkAddress.clear();
            linkStart = -1;
        }
        position = tagEnd + 1;
    }
    return TidyLines(text);
}

// Works on single UTF-16 units. A tab becomes a space. A '\n' survives only when keepLineBreaks is
// set; '\r' and every other control always become U+FFFD.
QString TerminalSafeText(QStringView text, bool keepLineBreaks) {
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Bidirectional controls reorder what follows them: "exe.txt" can show as "txt.exe".
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || IsBidiControl(code);
        if (!control || (keepLineBreaks && code == u'\n'))
            safe += c;
        else if (code == u'\t')
            safe += u' ';
        else
            safe += QChar(0xFFFD);
    }
    return safe;
}

QString FriendlyErrorText(const YKapiFriendlyError& error) {
    const TTitledMessage message = TTitledMessage::FromFriendlyError(error);
    // The title is held to one line; only the explanation, converted from HTML, keeps its line
    // breaks.
    QString text = TerminalSafeText(message.title) + u'\n' +
                   TerminalSafeText(PlainTextFromHtml(message.explanation), true) + u'\n';
    if (!message.techLines.isEmpty()) {
        text += u'\n' + TechDetailsTitle + u":\n"_s;
        for (const QString& line : message.techLines)
            text += u"  "_s + TerminalSafeText(line) + u'\n';
    }
    return text;
}

QString ProductsText(const YKapiCompany& company, const YKapiProductList& products) {
    PURE_ASSERT(company && products);
    QString text = TerminalSafeText(company->Name()) + u'\n' +
                   FormatWithObjects(CliCompanyIc, TerminalSafeText(company->IC())) + u'\n';
    // With no products, the text ends after the two company lines with a notice instead of a
    // table.
    if (products->Count() == 0)
        return text + FormatWithObjects(CliNoProducts, TerminalSafeText(company->Name())) + u'\n';

    // All rows are built first so that each column is as wide as its widest cell. Every column but
    // the last is padded to that width plus two spaces. Example: names "Ab" and "Abcd" give width
    // 4, so "Ab" is padded to 6 characters.
    std::vector<std::array<QString, 5>> rows;
    std::array<qsizetype, 5> widths{};
    for (const YKapiProduct& product : *products) {
        rows.push_back(
            {TerminalSafeText(product->Name()), VersionText(*product),
             product->ReleaseDate().HasValue() ? KapiDateText(product->ReleaseDate().Value()) : QString(),
             TerminalSafeText(product->LicenseNumber()), SubscriptionText(*product)});
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], rows.back()[column].size());
    }
    text += u'\n';
    for (const auto& row : rows) {
        QString line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const bool last = column + 1 == row.size();
            line += last ? row[column] : row[column].leftJustified(widths[column] + 2);
        }
        text += line + u'\n';
    }
    return text;
}

nlohmann::ordered_json ProductJson(const TKapiProduct& product) {
    nlohmann::ordered_json json;
    json["Name"] = product.Name().toStdString();
    json["Version"] = product.Version()->ToStringWithFormat(u"%d.%d.%d.%d").toStdString();
    if (product.ReleaseDate().HasValue())
        json["ReleaseDate"] = product.ReleaseDate().Value().toString(Qt::ISODate).toStdString();
    else
        json["ReleaseDate"] = nullptr;
    json["LicenseNumber"] = product.LicenseNumber().toStdString();
    json["SubscriptionEndDate"] = product.SubscriptionEndDate().toString(Qt::ISODate).toStdString();
    json["SubscriptionValid"] = product.SubscriptionValid();
    return json;
}

nlohmann::ordered_json ProductsJson(const YKapiCompany& company, const YKapiProductList& products) {
    PURE_ASSERT(company && products);
    nlohmann::ordered_json json;
    json["Company"]["Name"] = company->Name().toStdString();
    json["Company"]["IC"] = company->IC().toStdString();
    // Setting an empty array first means an empty list prints "[]"; with no products to push, the
    // key would otherwise stay null.
    json["Products"] = nlohmann::ordered_json::array();
    for (const YKapiProduct& product : *products)
        json["Products"].push_back(ProductJson(*product));
    return json;
}

const QString ChecksumsFileName = u"SHA256SUMS"_s;

QByteArray ChecksumsFileContent(const YKapiFileList& files) {
    QByteArray content;
    for (const YKapiFile& file : *files) {
        const QString sha256 = file->Sha256();
        // Every file must already have its hash when this runs; an empty hash is an assertion.
        PURE_ASSERT(!sha256.isEmpty());
        QByteArray name = file->Name().toUtf8();
        const bool escaped = name.contains('\\') || name.contains('\n');
        if (escaped)
            name.replace("\\", "\\\\").replace("\n", "\\n");
        content += (escaped ? "\\" : "") + sha256.toLatin1() + "  " + name + '\n';
    }
    return content;
}

QByteArray JsonOutput(const nlohmann::ordered_json& json) {
    // Invalid UTF-16 from outside is replaced rather than making the whole output fail.
    const std::string text = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The writer escapes only the controls below U+0020. DEL, the C1 controls (U+009B starts a
    // terminal command like ESC [) and the bidirectional controls can stand only inside strings
    // (the rest is ASCII), where an escape is the same value for any reader.
    const QString decoded = QString::fromStdString(text);
    QString result;
    result.reserve(decoded.size());
    for (const QChar c : decoded) {
        const char16_t code = c.unicode();
        if (code == 0x7F || (code >= 0x80 && code <= 0x9F) || IsBidiControl(code))
            result += u"\\u"_s + QStringLiteral("%1").arg(uint(code), 4, 16, QChar(u'0'));
        else
            result += c;
    }
    return result.toUtf8() + '\n';
}
