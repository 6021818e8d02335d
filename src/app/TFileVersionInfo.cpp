/*
 * Finds the section named ".tandrel.version" in a 64-bit little-endian ELF file by walking its
 * section headers, then parses its text, a header line followed by "key=value" lines, into a hash
 * keyed by path. The constructor turns the fixed versions and flags into typed fields and raises
 * when any is absent; Language and TextValue read the translation entry and, through it, a string
 * entry. ExistsInFile and TryReadFromFile only ask whether a section was found.
 */
#include "TFileVersionInfo.h"

#include <cstring>
#include <elf.h>
#include <optional>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared together with its terminating NUL, so a longer section name that merely starts the same
// way does not match.
const char kSectionName[] = ".tandrel.version";
const QByteArray kBlockHeader = QByteArrayLiteral("TandrelVersionBlock 1\n");

// Missing means no such ELF file, no such section, or an empty one; Unreadable means headers or
// contents could not be read. The constructor raises a different message for each.
enum class TBlockState { Missing, Unreadable, Read };

struct TBlock {
    TBlockState state = TBlockState::Missing;
    QByteArray bytes;
};

// False on a short read, so a truncated file never yields a half-filled header.
template <class T>
bool ReadAt(QFile& file, qint64 offset, T& value) {
    return file.seek(offset) &&
           file.read(reinterpret_cast<char*>(&value), sizeof value) == qint64(sizeof value);
}

// The contents of the version section of a 64-bit little-endian ELF file. A file that is no
// such ELF file, or has no version section, has no block; a damaged one is unreadable.
TBlock ReadVersionSection(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Elf64_Ehdr header{};
    if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return {};
    // A section header size other than Elf64_Shdr's, or a name table index past the header count,
    // would make every offset read below meaningless.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {TBlockState::Unreadable, {}};
    auto sectionHeader = [&](unsigned index) -> std::optional<Elf64_Shdr> {
        Elf64_Shdr section{};
        const quint64 offset = header.e_shoff + quint64(index) * sizeof(Elf64_Shdr);
        if (!ReadAt(file, qint64(offset), section))
            return std::nullopt;
        return section;
    };
    const auto names = sectionHeader(header.e_shstrndx);
    if (!names)
        return {TBlockState::Unreadable, {}};
    for (unsigned index = 0; index < header.e_shnum; ++index) {
        const auto section = sectionHeader(index);
        if (!section)
            return {TBlockState::Unreadable, {}};
        char name[sizeof kSectionName] = {};
        const quint64 nameOffset = names->sh_offset + section->sh_name;
        if (!file.seek(qint64(nameOffset)) || file.read(name, sizeof name) != qint64(sizeof name) ||
            std::memcmp(name, kSectionName, sizeof name) != 0)
            continue;
        // An empty section counts as no block, not as a damaged one.
        if (section->sh_size == 0)
            return {};
        // Sections above 1 MiB are refused before anything is allocated for them.
        if (section->sh_size > quint64(1024) * 1024 || !file.seek(qint64(section->sh_offset)))
            return {TBlockState::Unreadable, {}};
        QByteArray bytes = file.read(qint64(section->sh_size));
        if (bytes.size() != qint64(section->sh_size))
            return {TBlockState::Unreadable, {}};
        return {TBlockState::Read, bytes};
    }
    return {};
}

// "a.b.c.d" of the fixed information; null when the text is no such version.
YPureVersion FixedVersion(const QString& text) {
    return text.count(u'.') == 3 ? TPureVersion::TryCreateFromString(text, u"."_s) : nullptr;
}

} // namespace

TFileVersionInfo::TFileVersionInfo(const QString& filePath) {
    const TBlock block = ReadVersionSection(filePath);
    if (block.state == TBlockState::Missing)
        throw EFileVersionInfo(u"Version info for file \"%s\" is not available.", filePath);
    auto failed = [&filePath] {
        return EFileVersionInfo(u"Retrieving version info for file \"%s\" failed.", filePath);
    };
    if (block.state == TBlockState::Unreadable || !block.bytes.startsWith(kBlockHeader))
        throw failed();
    // The text stops at the first NUL, so any padding after it is ignored.
    const qsizetype end = block.bytes.indexOf('\0');
    const QByteArray text = end < 0 ? block.bytes : block.bytes.first(end);
    for (const QByteArray& line : text.mid(kBlockHeader.size()).split('\n')) {
        // Lines without '=' or starting with it are skipped; a repeated key keeps its last value,
        // since insert replaces.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fEntries.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    fFileVersion = FixedVersion(Query(u"\\FixedFileInfo\\FileVersion"_s));
    fProductVersion = FixedVersion(Query(u"\\FixedFileInfo\\ProductVersion"_s));
    bool maskRead = false;
    bool flagsRead = false;
    // Base 0 accepts "0x3F" as hex as well as plain decimal; both values must parse or the
    // constructor raises.
    const uint mask = Query(u"\\FixedFileInfo\\FileFlagsMask"_s).toUInt(&maskRead, 0);
    const uint flags = Query(u"\\FixedFileInfo\\FileFlags"_s).toUInt(&flagsRead, 0);
    if (!fFileVersion || !fProductVersion || !maskRead || !flagsRead)
        throw failed();
    // Only bits set in both values and among the six defined flags survive: flags 0x21 with mask
    // 0x01 give ffDebug alone.
    fFileFlags = TFileFlags::fromInt(int(flags & mask & 0x3F));
}

bool TFileVersionInfo::ExistsInFile(const QString& filePath) {
    // True for an unreadable block too, so TryReadFromFile returns null only for a missing block
    // and still raises for a damaged one.
    return ReadVersionSection(filePath).state != TBlockState::Missing;
}

TRef<TFileVersionInfo> TFileVersionInfo::TryReadFromFile(const QString& filePath) {
    if (!ExistsInFile(filePath))
        return nullptr;
    return PureNew<TFileVersionInfo>(filePath);
}

quint32 TFileVersionInfo::Language() const {
    bool ok = false;
    const quint32 language = Query(u"\\VarFileInfo\\Translation"_s).section(u' ', 0, 0).toUInt(&ok, 16);
    return ok ? language : 0;
}

QString TFileVersionInfo::TextValue(const QString& name) const {
    const QStringList translation = Query(u"\\VarFileInfo\\Translation"_s).split(u' ');
    bool languageRead = false;
    bool codePageRead = false;
    const uint language = translation.value(0).toUInt(&languageRead, 16);
    const uint codePage = translation.value(1).toUInt(&codePageRead, 16);
    if (!languageRead || !codePageRead)
        return {};
    // Language and code page become eight hex digits: a translation of "1 2" looks up
    // "\StringFileInfo\00010002\" followed by the name.
    return Query(FormatWithObjects(u"\\StringFileInfo\\%.4x%.4x\\%s", language, codePage, name));
}
