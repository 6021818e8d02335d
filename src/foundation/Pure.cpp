/*
 * Provides text helpers used across the system: splitting quoted item lists, trimming, HTML
 * escaping, case mapping that keeps the length, and a natural order that compares runs of digits
 * as numbers. It also resolves folder paths from TMPDIR, the standard locations and the
 * executable, creates nested folders, and writes text as UTF-16 little-endian. Unique temporary
 * files and folders all come from CreateUniqueTempName. It draws numbers from a source that the
 * PureDetail variants take as a parameter and the public variants fill with the system random
 * generator.
 */
#include "Pure.h"

#include "PureAssert.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Sign(qsizetype value) noexcept {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

bool IsAsciiDigit(QChar c) noexcept {
    return c >= u'0' && c <= u'9';
}

// Maps every code point on its own; a mapping that would change the number of UTF-16 units
// keeps the original, so positions in the result match those in the text.
template <class Map>
QString MapCodePoints(QStringView text, Map map) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is mapped as one code point; a lone surrogate falls through to
        // the single-unit path below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(mapped)) {
                result += QChar(QChar::highSurrogate(mapped));
                result += QChar(QChar::lowSurrogate(mapped));
            } else {
                // The mapping fits one unit while the original took two, so the pair is kept to
                // preserve the length.
                result += c;
                result += text[i + 1];
            }
            ++i;
            continue;
        }
        const char32_t mapped = map(char32_t(c.unicode()));
        // A unit whose mapping would need a surrogate pair keeps the original unit, for the same
        // reason.
        result += QChar::requiresSurrogates(mapped) ? c : QChar(char16_t(mapped));
    }
    return result;
}

// A number of NaturalCompareText: optional white space and sign, then a run of digits.
struct TNaturalNumber {
    bool negative = false;
    QStringView digits;
    qsizetype end = 0; // the position after the last digit
};

// Spaces and a sign are consumed before the digits, so spaces or a sign with no digits after them
// return false and the caller compares characters instead. For example, at " -12x" the number is
// negative, its digits are "12" and its end is 4.
bool NaturalNumberAt(QStringView text, qsizetype position, TNaturalNumber& number) {
    qsizetype p = position;
    const qsizetype n = text.size();
    while (p < n && text[p].isSpace())
        ++p;
    number.negative = false;
    if (p < n && (text[p] == u'+' || text[p] == u'-')) {
        number.negative = text[p] == u'-';
        ++p;
    }
    const qsizetype begin = p;
    while (p < n && IsAsciiDigit(text[p]))
        ++p;
    if (p == begin)
        return false;
    number.digits = text.sliced(begin, p - begin);
    number.end = p;
    return true;
}

int CompareNaturalNumbers(const TNaturalNumber& a, const TNaturalNumber& b) {
    if (a.negative != b.negative)
        return a.negative ? -1 : 1;
    const qsizetype common = std::min(a.digits.size(), b.digits.size());
    // A leading zero on either side switches to digit-by-digit comparison: "05" is below "1"
    // because '0' < '1', and "05" is below "050" because it is shorter.
    if (a.digits[0] == u'0' || b.digits[0] == u'0') {
        // Like decimal fractions: the first differing digit decides.
        for (qsizetype i = 0; i < common; ++i)
            if (a.digits[i] != b.digits[i])
                return Sign(a.digits[i].unicode() - b.digits[i].unicode());
        return Sign(a.digits.size() - b.digits.size());
    }
    // Otherwise the digit count decides first, so "12" is above "9" before any digit is compared.
    if (a.digits.size() != b.digits.size())
        return Sign(a.digits.size() - b.digits.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a.digits[i] != b.digits[i])
            return Sign(a.digits[i].unicode() - b.digits[i].unicode());
    return 0;
}

// Every number is reduced below this bound before it is formatted into the name.
constexpr std::uint32_t kUniqueNameRange = 10'000'000;
// Every name taken this many times in a row means something is filling the folder on purpose
// or the numbers are broken: give up instead of looping for ever.
constexpr int kUniqueNameAttempts = 100;

std::uint32_t SystemRandomNumber() {
    return QRandomGenerator::system()->bounded(kUniqueNameRange);
}

// Tries names TempFolderPath + prefix + eight digits + suffix until create (returning 0 or an
// errno) makes one; a name that exists already is never used.
template <class Create>
QString CreateUniqueTempName(QStringView prefix, QStringView suffix,
                             const PureDetail::TPureNumberSource& nextNumber, QStringView kind,
                             Create create) {
    // A separator in the prefix or suffix would place the name outside the temporary folder.
    PURE_ASSERT(!prefix.contains(u'/') && !suffix.contains(u'/'));
    const QString folder = TempFolderPath();
    // A relative TMPDIR would put the names in whatever the current folder is.
    if (!folder.startsWith(u'/'))
        throw EPureFileError(
            u"Cannot create a unique temporary %s: the temporary folder \"%s\" is not available.", kind,
            folder);
    // Each attempt draws a new number; EEXIST is the only error that leads to another attempt.
    for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
        QString path =
            FormatWithObjects(u"%s%s%.8d%s", folder, prefix, int(nextNumber() % kUniqueNameRange), suffix);
        const int error = create(QFile::encodeName(path));
        if (error == 0)
            return path;
        // A missing or non-folder parent cannot be cured by another name, so the message names the
        // folder rather than the path.
        if (error == ENOENT || error == ENOTDIR)
            throw EPureFileError(
                u"Cannot create a unique temporary %s: the temporary folder \"%s\" is not available. %s",
                kind, folder, qt_error_string(error));
        if (error != EEXIST)
            throw EPureFileError(u"Cannot create %s \"%s\". %s", kind, path, qt_error_string(error));
    }
    throw EPureFileError(u"Cannot create a unique temporary %s in \"%s\": all %d names tried exist.", kind,
                         folder, kUniqueNameAttempts);
}

} // namespace

QString BooleanText(bool flag) {
    return flag ? u"true"_s : u"false"_s;
}

// Counts the separators outside quotes, plus one. With separator ',' and quote '"', the text
// a,"b,c",d gives 3. Any non-empty text has at least one item, and a character in both sets counts
// as a quote.
int CountItems(QStringView text, QStringView separators, QStringView quoteChars) {
    if (text.isEmpty())
        return 0;
    int count = 1;
    bool quoted = false;
    for (const QChar c : text) {
        if (quoteChars.contains(c))
            quoted = !quoted;
        else if (!quoted && separators.contains(c))
            ++count;
    }
    return count;
}

// Items are numbered from 1, and an index below 1 or beyond the count gives an empty item. Quote
// characters only toggle the quoted state and are dropped unless keepQuotes is set. Index 2 of
// a,"b,c",d gives b,c.
QString ExtractItem(QStringView text, QStringView separators, int index, QStringView quoteChars,
                    bool keepQuotes) {
    QString item;
    if (index < 1)
        return item;
    int current = 1;
    bool quoted = false;
    for (const QChar c : text) {
        if (quoteChars.contains(c)) {
            quoted = !quoted;
            if (keepQuotes && current == index)
                item += c;
        } else if (!quoted && separators.contains(c)) {
            if (++current > index)
                break;
        } else if (current == index) {
            item += c;
        }
    }
    return item;
}

// The separator is placed only when both sides are non-empty, so ("a", ", ", "") gives "a".
QString JoinTexts(QStringView first, QStringView separator, QStringView second) {
    if (!first.isEmpty() && !second.isEmpty())
        return first % separator % second;
    return first % second;
}

// Strips every unit at or below space, which includes control characters but not Unicode white
// space above it.
QString Trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString TextToHtml(QStringView text) {
    QString html;
    // The extra eighth leaves room for some entities before the string has to grow.
    html.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'"':
            html += u"&quot;";
            break;
        case u'&':
            html += u"&amp;";
            break;
        case u'<':
            html += u"&lt;";
            break;
        case u'>':
            html += u"&gt;";
            break;
        // Only the pair CR LF becomes <br>; a lone CR or a lone LF passes through unchanged.
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                html += u"<br>";
                ++i;
            } else {
                html += c;
            }
            break;
        default:
            html += c;
        }
    }
    return html;
}

QString HighlightedHtml(QStringView text) {
    return FormatWithObjects(u"<font color=\"#0000A4\">%s</font>", TextToHtml(text));
}

// The position is 1-based and values below 1 act as 1: for "abc", 2 gives "bc", 0 gives "abc" and
// 4 gives an empty text.
QString TextFrom(QStringView text, qsizetype position) {
    const qsizetype start = std::max<qsizetype>(position, 1) - 1;
    return start < text.size() ? text.sliced(start).toString() : QString();
}

bool StartsWithText(QStringView text, QStringView prefix) {
    return text.startsWith(prefix);
}

bool StartsWithTextIgnoreCase(QStringView text, QStringView prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// An empty part is reported as absent.
bool ContainsText(QStringView text, QStringView part) {
    return !part.isEmpty() && text.contains(part);
}

QString WithoutPrefix(QStringView prefix, QStringView text) {
    return (text.startsWith(prefix) ? text.sliced(prefix.size()) : text).toString();
}

QString WithoutSuffix(QStringView suffix, QStringView text) {
    return (text.endsWith(suffix) ? text.first(text.size() - suffix.size()) : text).toString();
}

// Returns the first match in list order, so an earlier "ab" wins over a later "abc"; an empty
// prefix matches every text.
int PrefixIndex(QStringView text, const QStringList& prefixes) {
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        if (text.startsWith(prefixes[i]))
            return int(i);
    return -1;
}

bool HasAnyPrefix(QStringView text, const QStringList& prefixes) {
    return PrefixIndex(text, prefixes) != -1;
}

// With all set, every character must occur in the text (true for empty characters); otherwise one
// is enough (false for empty characters).
bool ContainsChars(QStringView text, QStringView characters, bool all) {
    if (all) {
        for (const QChar c : characters)
            if (!text.contains(c))
                return false;
        return true;
    }
    for (const QChar c : text)
        if (characters.contains(c))
            return true;
    return false;
}

QString LowerCaseText(QStringView text) {
    return MapCodePoints(text, [](char32_t c) { return QChar::toLower(c); });
}

QString UpperCaseText(QStringView text) {
    return MapCodePoints(text, [](char32_t c) { return QChar::toUpper(c); });
}

QString RemoveChars(QStringView text, QStringView characters) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!characters.contains(c))
            result += c;
    return result;
}

// A count of zero or less gives an empty text.
QString RepeatText(QStringView text, int count) {
    return count > 0 ? text.toString().repeated(count) : QString();
}

QString ReplaceText(QStringView text, QStringView search, QStringView replacement, bool all,
                    bool ignoreCase) {
    if (text.isEmpty())
        return replacement.toString();
    if (search.isEmpty())
        throw EPureStringError(u"Search string cannot be blank"_s);
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result = text.toString();
    if (all)
        return result.replace(search.toString(), replacement.toString(), sensitivity);
    // Without all, only the first match is replaced, found with the same case sensitivity.
    const qsizetype position = text.indexOf(search, 0, sensitivity);
    if (position >= 0)
        result.replace(position, search.size(), replacement.toString());
    return result;
}

// The result is 1-based: 0 for an empty part or for no match, since indexOf's -1 plus one is 0.
qsizetype PosIgnoreCase(QStringView part, QStringView text) {
    if (part.isEmpty())
        return 0;
    return text.indexOf(part, 0, Qt::CaseInsensitive) + 1;
}

// Removes the token and its separator from the text: "a;b;c" gives "a" and leaves "b;c". Without a
// separator, the whole text is returned and the text is left empty.
QString TakeToken(QString& text, QChar separator) {
    const qsizetype position = text.indexOf(separator);
    if (position < 0)
        return std::exchange(text, QString());
    QString token = text.first(position);
    text.remove(0, position + 1);
    return token;
}

// Shorter texts sort first whatever their content. Equal lengths compare unit by unit, lowercased
// unless caseSensitive is set, and the result is a difference, not only a sign.
int CompareTextsByLength(QStringView a, QStringView b, bool caseSensitive) {
    if (a.size() != b.size())
        return int(a.size() - b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar x = caseSensitive ? a[i] : a[i].toLower();
        const QChar y = caseSensitive ? b[i] : b[i].toLower();
        if (x != y)
            return int(x.unicode()) - int(y.unicode());
    }
    return 0;
}

// Walks both texts in step. Where both have a number at the current positions, the numbers are
// compared and skipped whole; otherwise single units are compared ignoring case. So "file9" sorts
// before "file10".
int NaturalCompareText(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        TNaturalNumber x;
        TNaturalNumber y;
        if (NaturalNumberAt(a, i, x) && NaturalNumberAt(b, j, y)) {
            if (const int result = CompareNaturalNumbers(x, y))
                return result;
            i = x.end;
            j = y.end;
            continue;
        }
        const char16_t p = a[i].toLower().unicode();
        const char16_t q = b[j].toLower().unicode();
        if (p != q)
            return p < q ? -1 : 1;
        ++i;
        ++j;
    }
    // Once one text is used up, the one with characters left is greater: "ab" comes before "abc".
    return Sign((a.size() - i) - (b.size() - j));
}

// Trims first; an empty or blank path stays empty instead of becoming "/".
QString IncludeTrailingSlash(QStringView path) {
    QString result = Trimmed(path);
    if (!result.isEmpty() && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

// Unlike IncludeTrailingSlash, this does not trim.
QString WithTrailingSlash(QStringView path) {
    if (path.isEmpty() || path.endsWith(u'/'))
        return path.toString();
    return path.toString() + u'/';
}

QString TempFolderPath() {
    // Read here rather than through QDir::tempPath: that gives an empty path for a folder that
    // does not exist, so no message could name the folder, and it resolves links.
    const QString variable = QFile::decodeName(qgetenv("TMPDIR"));
    // Falls back to /tmp when TMPDIR is unset or empty.
    return WithTrailingSlash(variable.isEmpty() ? u"/tmp"_s : variable);
}

QString SpecialFolderPath(TPureSpecialFolder folder) {
    // Desktop is also the value used when folder holds anything outside the three cases.
    QStandardPaths::StandardLocation location = QStandardPaths::DesktopLocation;
    switch (folder) {
    case sfDesktop:
        location = QStandardPaths::DesktopLocation;
        break;
    case sfRoamingData:
        location = QStandardPaths::GenericConfigLocation;
        break;
    case sfLocalData:
        location = QStandardPaths::GenericDataLocation;
        break;
    }
    // An unavailable location stays empty instead of becoming "/", which UserDataFolderPath tests.
    return WithTrailingSlash(QStandardPaths::writableLocation(location));
}

QString DesktopFolderPath() {
    return SpecialFolderPath(sfDesktop);
}

QString ExeFolderPath() {
    if (QCoreApplication::instance())
        return IncludeTrailingSlash(QCoreApplication::applicationDirPath());
    // Without an application object, the path comes from /proc/self/exe and is empty when that
    // cannot be resolved.
    const QString executable = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    return executable.isEmpty() ? QString() : IncludeTrailingSlash(QFileInfo(executable).path());
}

QString UserDataFolderPath(bool local, QStringView firstPart, QStringView secondPart, bool create) {
    const QString base = SpecialFolderPath(local ? sfLocalData : sfRoamingData);
    // Without a standard location, the path goes under the executable's folder and firstPart is
    // not used.
    QString path = base.isEmpty()
                       ? QString(ExeFolderPath() + IncludeTrailingSlash(secondPart))
                       : QString(base + IncludeTrailingSlash(firstPart) + IncludeTrailingSlash(secondPart));
    // The path is returned whether or not the folders could be made.
    if (create && !QFileInfo(path).isDir())
        ForceFolders(path);
    return path;
}

// Only absolute paths are accepted. Each level from the root is created in turn with the given
// mode, and levels that exist are skipped: "/a//b/" creates /a, then /a/b.
bool ForceFolders(const QString& path, unsigned mode) {
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    if (QFileInfo(path).isDir())
        return true;
    QString accumulated;
    const int count = CountItems(path, u"/");
    for (int k = 1; k <= count; ++k) {
        const QString part = ExtractItem(path, u"/", k);
        if (part.isEmpty())
            continue; // the root, or a doubled or trailing separator
        accumulated += u'/' + part;
        if (QFileInfo(accumulated).isDir())
            continue;
        // Another process may create the same level at the same moment: that is success too.
        if (::mkdir(QFile::encodeName(accumulated).constData(), mode_t(mode)) != 0 &&
            !QFileInfo(accumulated).isDir())
            return false;
    }
    return true;
}

// Writes the UTF-16 units little-endian with no byte order mark. An empty text leaves an empty
// file, truncating any earlier content.
void WriteTextFile(const QString& path, QStringView text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EPureFileError(u"Cannot create file \"%s\". %s", path, file.errorString());
    if (text.isEmpty())
        return;
    QByteArray bytes(text.size() * qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    // Checking flush makes buffered write failures surface here, not later at close.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EPureFileError(u"Cannot write file \"%s\". %s", path, file.errorString());
}

QString CreateUniqueTempFile(QStringView suffix) {
    return PureDetail::CreateUniqueTempFile(suffix, SystemRandomNumber);
}

QString CreateUniqueTempFolder(QStringView prefix) {
    return PureDetail::CreateUniqueTempFolder(SystemRandomNumber, prefix);
}

QString PureDetail::CreateUniqueTempFile(QStringView suffix, const TPureNumberSource& nextNumber) {
    return CreateUniqueTempName(u"", suffix, nextNumber, u"file", [](const QByteArray& name) {
        // O_EXCL with O_NOFOLLOW: neither an existing file nor a planted link is ever opened.
        const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return errno;
        ::close(file);
        return 0;
    });
}

QString PureDetail::CreateUniqueTempFolder(const TPureNumberSource& nextNumber, QStringView prefix) {
    const QString path = CreateUniqueTempName(prefix, u"", nextNumber, u"folder", [](const QByteArray& name) {
        // Mode 0700 limits the folder to its owner, and mkdir fails with EEXIST for any existing
        // entry, including a link.
        return ::mkdir(name.constData(), 0700) == 0 ? 0 : errno;
    });
    // The trailing slash lets callers append names directly.
    return path + u'/';
}
