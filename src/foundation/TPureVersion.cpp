/*
 * Implements a four-component version that never changes. It is built from numbers or parsed from
 * text, compared component by component up to a chosen resolution, and shown in a fixed
 * zero-padded layout or a caller's format. Every ordered comparison goes through CompareAt, and
 * the check for a null version first makes each comparison with null false. Copy returns the
 * object itself because the components are const.
 */
#include "TPureVersion.h"

#include "EPureException.h"
#include "Pure.h"

using namespace Qt::Literals::StringLiterals;

TPureVersion::TPureVersion(std::int32_t major, std::int32_t minor, std::int32_t release, std::int32_t build)
    : fComponents{major, minor, release, build} {}

TPureVersion::TPureVersion(QStringView text, QStringView separators)
    : fComponents(Parse(text, separators)) {}

YPureVersion TPureVersion::Create(std::int32_t major, std::int32_t minor, std::int32_t release,
                                  std::int32_t build) {
    return PureNew<TPureVersion>(major, minor, release, build);
}

YPureVersion TPureVersion::Create(QStringView text, QStringView separators) {
    return PureNew<TPureVersion>(text, separators);
}

// Any exception from parsing or construction gives null, not only the conversion error.
YPureVersion TPureVersion::TryCreateFromString(QStringView text, QStringView separators) {
    try {
        return Create(text, separators);
    } catch (...) {
        return nullptr;
    }
}

TPureVersion::TComponents TPureVersion::Parse(QStringView text, QStringView separators) {
    // Builds the error only when needed; every failure throws the same message, which names the
    // whole text.
    const auto fail = [text]() {
        return EPureConversionError(u"Text \"%s\" can not convert to %s.", text,
                                    ClassNameOf(typeid(TPureVersion)));
    };
    const int count = CountItems(text, separators);
    if (count == 0)
        throw fail();
    TComponents components{};
    for (int k = 1; k <= std::min<int>(count, int(components.size())); ++k) {
        bool ok = false;
        // Items are numbered from 1, then trimmed and read in base 10; an empty item, as in
        // "1..2", fails the conversion.
        components[std::size_t(k - 1)] = Trimmed(ExtractItem(text, separators, k)).toInt(&ok, 10);
        if (!ok)
            throw fail();
    }
    return components;
}

std::int32_t TPureVersion::Components(TPureVersionComponent component) const {
    // The assertion guards the array index: vcMajor to vcBuild are indices 0 to 3.
    PURE_ASSERT(component >= vcMajor && component <= vcBuild);
    return fComponents[std::size_t(component)];
}

QString TPureVersion::ToStringWithFormat(QStringView format) const {
    return FormatWithObjects(format, Major(), Minor(), ReleaseNumber(), Build());
}

int TPureVersion::CompareAt(const TPureVersion& other, TPureVersionComponent resolution) const {
    // Components beyond the resolution are ignored: 1.2.3 and 1.2.9 are equal at vcMinor, and
    // 1.2.3 is less at vcRelease.
    for (int c = vcMajor; c <= resolution; ++c) {
        const auto mine = fComponents[std::size_t(c)];
        const auto theirs = other.fComponents[std::size_t(c)];
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return 0;
}

bool TPureVersion::IsEqual(const YPureVersion& other, TPureVersionComponent resolution) const {
    return other && CompareAt(*other, resolution) == 0;
}

bool TPureVersion::IsLessThan(const YPureVersion& other, TPureVersionComponent resolution) const {
    return other && CompareAt(*other, resolution) < 0;
}

bool TPureVersion::IsLessOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const {
    return other && CompareAt(*other, resolution) <= 0;
}

bool TPureVersion::IsGreaterThan(const YPureVersion& other, TPureVersionComponent resolution) const {
    return other && CompareAt(*other, resolution) > 0;
}

bool TPureVersion::IsGreaterOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const {
    return other && CompareAt(*other, resolution) >= 0;
}

bool TPureVersion::IsEqual(const TPureObject* other) const {
    const auto* version = dynamic_cast<const TPureVersion*>(other);
    // Any object that is not a version, null included, is unequal.
    return version && CompareAt(*version, vcBuild) == 0;
}

TPureHash TPureVersion::Hash() const {
    // Sums the four components in 64 bits so the addition cannot overflow. Equal versions get
    // equal hashes; 1.2 and 2.1 collide, and equality still tells them apart.
    return NormalizedHash(std::int64_t(Major()) + Minor() + ReleaseNumber() + Build());
}

TRef<TPureCopyable> TPureVersion::Copy() const {
    return TRef<TPureCopyable>(const_cast<TPureVersion*>(this));
}

QString TPureVersion::Info() const {
    // Minor is padded to two digits and release to three, and release is shown when either later
    // component is set: 3.10.5 gives "3.10.005".
    QString text = FormatWithObjects(u"%d.%.2d", Major(), Minor());
    if (ReleaseNumber() != 0 || Build() != 0)
        text += FormatWithObjects(u".%.3d", ReleaseNumber());
    if (Build() != 0)
        text += FormatWithObjects(u".%.4d", Build());
    return text;
}
