#pragma once

#include "EPureException.h"
#include "PureFormat.h"

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>
#include <QStringView>

// Shared text, path and file helpers. Positions are counted in UTF-16 units from 1 where a
// function speaks of a position; none of these functions keeps state.

// Raised by ReplaceText for a blank search string.
class EPureStringError : public EPureException {
public:
    using EPureException::EPureException;
};

// ---- Texts ----

// "true" or "false".
[[nodiscard]] QString BooleanText(bool flag);

// 0 for an empty text, else 1 + the number of separator characters outside quotes. Each quote
// character switches between outside and inside.
[[nodiscard]] int CountItems(QStringView text, QStringView separators, QStringView quoteChars = {});
// Item number index (from 1) as CountItems counts them; the quote characters are copied into
// the item only with keepQuotes. Empty when there are fewer items.
[[nodiscard]] QString ExtractItem(QStringView text, QStringView separators, int index,
                                  QStringView quoteChars = {}, bool keepQuotes = false);

// first + separator + second when both are non-empty, else first + second.
[[nodiscard]] QString JoinTexts(QStringView first, QStringView separator, QStringView second);
// JoinTexts(text, separator, FormatWithObjects(format, args...)).
template <class... Args>
[[nodiscard]] QString AppendFormatted(QStringView text, QStringView separator, QStringView format,
                                      const Args&... args) {
    return JoinTexts(text, separator, FormatWithObjects(format, args...));
}

// Without leading and trailing characters up to and including the space (controls too).
[[nodiscard]] QString Trimmed(QStringView text);

// Escapes " & < > as entities (an existing entity is escaped again) and turns every CR LF
// pair into "<br>"; a lone CR or LF stays.
[[nodiscard]] QString TextToHtml(QStringView text);
// The text escaped and coloured dark blue, for names inside messages.
[[nodiscard]] QString HighlightedHtml(QStringView text);

// The text from the position to its end.
[[nodiscard]] QString TextFrom(QStringView text, qsizetype position);

[[nodiscard]] bool StartsWithText(QStringView text, QStringView prefix);
[[nodiscard]] bool StartsWithTextIgnoreCase(QStringView text, QStringView prefix);
// An empty part is never found, here and in PosIgnoreCase, so that "found" always points at
// a character.
[[nodiscard]] bool ContainsText(QStringView text, QStringView part);
// The text without the prefix (or suffix) when it has it exactly, else the text.
[[nodiscard]] QString WithoutPrefix(QStringView prefix, QStringView text);
[[nodiscard]] QString WithoutSuffix(QStringView suffix, QStringView text);
// The index (from 0) of the first prefix the text begins with exactly, -1 when none.
[[nodiscard]] int PrefixIndex(QStringView text, const QStringList& prefixes);
[[nodiscard]] bool HasAnyPrefix(QStringView text, const QStringList& prefixes);
// With all: every one of the characters occurs in the text. Without: some character of the
// text is one of the characters.
[[nodiscard]] bool ContainsChars(QStringView text, QStringView characters, bool all);

// Character by character, so the length and every position stay as they were.
[[nodiscard]] QString LowerCaseText(QStringView text);
[[nodiscard]] QString UpperCaseText(QStringView text);

[[nodiscard]] QString RemoveChars(QStringView text, QStringView characters);
[[nodiscard]] QString RepeatText(QStringView text, int count);

// The first (or every) occurrence of search replaced. An empty text gives the replacement;
// an empty search in a non-empty text raises EPureStringError.
[[nodiscard]] QString ReplaceText(QStringView text, QStringView search, QStringView replacement, bool all,
                                  bool ignoreCase);

// The position (from 1) of the part in the text ignoring letter case, 0 when absent.
[[nodiscard]] qsizetype PosIgnoreCase(QStringView part, QStringView text);

// Returns the part before the first separator and removes it, with the separator, from text.
// Without a separator the whole text is returned and text becomes empty.
QString TakeToken(QString& text, QChar separator);

// 0 for the same text; else a different length decides (length of a minus length of b), then
// the first differing character (in lower case unless caseSensitive).
[[nodiscard]] int CompareTextsByLength(QStringView a, QStringView b, bool caseSensitive);

// Natural order ignoring letter case: negative, 0 or positive. Runs of digits (possibly
// preceded by white space and a sign) compare by value, so "Program 9" < "Program 10"; a number
// starting with 0 compares digit by digit like a decimal fraction ("x010" < "x09"); a number
// with a minus sign is less than one without. Two numbers with minus signs compare by their
// digits as well, because a minus glued to a name is far more often a hyphen ("Tool-2" <
// "Tool-10") than a negative number.
[[nodiscard]] int NaturalCompareText(QStringView a, QStringView b);

// ---- Paths and files ----
// Folder results end with "/" unless empty.

// The path trimmed, with "/" appended when it is not empty and does not end in one.
[[nodiscard]] QString IncludeTrailingSlash(QStringView path);
// The path exactly as given, with "/" appended when it is not empty and does not end in one:
// for paths from the environment, where a blank is part of the folder's name.
[[nodiscard]] QString WithTrailingSlash(QStringView path);

// The user's temporary folder: TMPDIR exactly as set, or /tmp when it is unset or empty. It is
// not checked here: a folder that is missing or not absolute fails the file operation that uses
// it, whose message names it.
[[nodiscard]] QString TempFolderPath();

// The per-user folders of the desktop (XDG user dirs and base dirs).
enum TPureSpecialFolder : int {
    sfDesktop,     // the desktop folder
    sfRoamingData, // settings that follow the user: XDG config home
    sfLocalData,   // data of this computer: XDG data home
};
// Empty when the system reports no such folder; a path from the environment (XDG_DATA_HOME...)
// is kept exactly as set.
[[nodiscard]] QString SpecialFolderPath(TPureSpecialFolder folder);
[[nodiscard]] QString DesktopFolderPath();

// The folder of the running executable.
[[nodiscard]] QString ExeFolderPath();

// The local or roaming data folder + first part + second part, each with a trailing "/";
// without a data folder, ExeFolderPath + second part. With create, a missing folder is created
// (failure to create is not reported here: the caller's first file operation reports it).
[[nodiscard]] QString UserDataFolderPath(bool local, QStringView firstPart, QStringView secondPart,
                                         bool create);

// Creates every missing level of an absolute folder path; true when all levels exist. An empty
// or relative path is false without touching the file system: it would depend on the current
// folder. Level names are taken as they stand (a blank belongs to the name), so the folder made
// is the folder asked for. Levels are created with the given mode (less the umask).
bool ForceFolders(const QString& path, unsigned mode = 0777);

// Creates or truncates the file and writes the text's UTF-16 code units little-endian without a
// byte-order mark (nothing for an empty text). Raises EPureFileError.
void WriteTextFile(const QString& path, QStringView text);

// A new empty file TempFolderPath + eight zero-filled digits + suffix, created atomically and
// readable only by its owner, so that nobody else can have prepared that name. Raises
// EPureFileError when it cannot be created.
[[nodiscard]] QString CreateUniqueTempFile(QStringView suffix);
// A new folder TempFolderPath + prefix + eight zero-filled digits + "/", created the same way
// (owner only): an installer started from it cannot have been swapped by another user. The
// prefix is a plain name part without "/".
[[nodiscard]] QString CreateUniqueTempFolder(QStringView prefix = {});

namespace PureDetail {
// The two functions above with the numbers (0 to 9,999,999) drawn from nextNumber, for tests.
using TPureNumberSource = std::function<std::uint32_t()>;
[[nodiscard]] QString CreateUniqueTempFile(QStringView suffix, const TPureNumberSource& nextNumber);
[[nodiscard]] QString CreateUniqueTempFolder(const TPureNumberSource& nextNumber, QStringView prefix = {});
} // namespace PureDetail
