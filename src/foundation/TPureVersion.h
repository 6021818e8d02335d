#pragma once

#include "PureGlobals.h"
#include "TPureObject.h"

#include <array>
#include <cstdint>

#include <QString>
#include <QStringView>

enum TPureVersionComponent : int { vcMajor, vcMinor, vcRelease, vcBuild };

class TPureVersion;
using YPureVersion = TRef<TPureVersion>;

// A four-component version number (major.minor.release.build). Immutable, so it may be
// shared between threads and its copy is the object itself.
class TPureVersion final : public TPureCopyable {
public:
    TPureVersion(std::int32_t major, std::int32_t minor, std::int32_t release = 0, std::int32_t build = 0);
    // Splits the text at every separator character; items 1 to 4 (trimmed) are the components,
    // missing ones are 0 and further ones are ignored. Raises EPureConversionError for an empty
    // text or an item that is not a decimal integer.
    TPureVersion(QStringView text, QStringView separators);

    [[nodiscard]] static YPureVersion Create(std::int32_t major, std::int32_t minor, std::int32_t release = 0,
                                             std::int32_t build = 0);
    [[nodiscard]] static YPureVersion Create(QStringView text, QStringView separators = u".");
    // The parsed version, or null when the text is not one.
    [[nodiscard]] static YPureVersion TryCreateFromString(QStringView text, QStringView separators = u".");

    [[nodiscard]] std::int32_t Major() const noexcept { return fComponents[vcMajor]; }
    [[nodiscard]] std::int32_t Minor() const noexcept { return fComponents[vcMinor]; }
    // Not "Release": that name is the object's reference count release, which TRef calls.
    [[nodiscard]] std::int32_t ReleaseNumber() const noexcept { return fComponents[vcRelease]; }
    [[nodiscard]] std::int32_t Build() const noexcept { return fComponents[vcBuild]; }
    [[nodiscard]] std::int32_t Components(TPureVersionComponent component) const;

    // FormatWithObjects(format, major, minor, release, build): "%d.%.2d.%.3d" gives 1.02.003.
    [[nodiscard]] QString ToStringWithFormat(QStringView format) const;

    // Comparisons of the components from major up to and including the resolution. Every
    // comparison with a null version is false.
    using TPureObject::IsEqual;
    [[nodiscard]] bool IsEqual(const YPureVersion& other, TPureVersionComponent resolution) const;
    [[nodiscard]] bool IsLessThan(const YPureVersion& other, TPureVersionComponent resolution) const;
    [[nodiscard]] bool IsLessOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const;
    [[nodiscard]] bool IsGreaterThan(const YPureVersion& other, TPureVersionComponent resolution) const;
    [[nodiscard]] bool IsGreaterOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const;
    [[nodiscard]] bool IsNewerThan(const YPureVersion& other, TPureVersionComponent resolution) const {
        return IsGreaterThan(other, resolution);
    }
    [[nodiscard]] bool IsNewerOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const {
        return IsGreaterOrEqual(other, resolution);
    }
    [[nodiscard]] bool IsOlderThan(const YPureVersion& other, TPureVersionComponent resolution) const {
        return IsLessThan(other, resolution);
    }
    [[nodiscard]] bool IsOlderOrEqual(const YPureVersion& other, TPureVersionComponent resolution) const {
        return IsLessOrEqual(other, resolution);
    }

    // Value equality: another version equal in all four components.
    [[nodiscard]] bool IsEqual(const TPureObject* other) const override;
    [[nodiscard]] TPureHash Hash() const override;
    [[nodiscard]] TRef<TPureCopyable> Copy() const override;
    // "1.02", "1.02.003" when release or build is set, "1.02.000.0004" when build is set.
    [[nodiscard]] QString Info() const override;

private:
    using TComponents = std::array<std::int32_t, 4>;
    static TComponents Parse(QStringView text, QStringView separators);
    // Negative, 0 or positive as this version is less, equal or greater at the resolution.
    [[nodiscard]] int CompareAt(const TPureVersion& other, TPureVersionComponent resolution) const;

    const TComponents fComponents;
};
