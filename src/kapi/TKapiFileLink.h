#pragma once

#include "KapiJson.h"
#include "Opt.h"
#include "PureGlobals.h"

#include <cstdint>

class TKapiFileLink;
using YKapiFileLink = TRef<TKapiFileLink>;

// The address of one installation file and, when the server states it, its size.
class TKapiFileLink final : public TPureCopyable {
public:
    // Reads "Url" (required) and "Size" (optional). A URL without a usable file name, or a
    // negative size, raises EKapiInvalidKelvoResponse.
    explicit TKapiFileLink(const TJsonValue& object);

    [[nodiscard]] const QString& Url() const noexcept { return fUrl; }
    // In bytes, never negative.
    [[nodiscard]] const Opt<std::int64_t>& Size() const noexcept { return fSize; }
    // The last segment of the URL's path, without query and fragment, percent-decoded: the
    // name under which the file is saved.
    [[nodiscard]] const QString& FileName() const noexcept { return fFileName; }

    // The link itself: it never changes.
    [[nodiscard]] YPureCopyable Copy() const override;

    [[nodiscard]] QString InfoDetails() const override;

    // The file name FileName gives for the URL; raises EKapiInvalidKelvoResponse when there
    // is none that can be saved inside a folder.
    [[nodiscard]] static QString FileNameOfUrl(const QString& url);

private:
    const QString fUrl;
    const QString fFileName;
    const Opt<std::int64_t> fSize;
};
