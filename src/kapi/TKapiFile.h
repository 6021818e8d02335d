#pragma once

#include "TPureData.h"

class TKapiFile;
using YKapiFile = TRef<TKapiFile>;

// A downloaded or generated installation file, held in memory until it is saved.
class TKapiFile final : public TPureObject {
public:
    // The name is a plain file name without folder; the content is required.
    TKapiFile(QString name, YPureData content);

    [[nodiscard]] const QString& Name() const noexcept { return fName; }
    [[nodiscard]] const YPureData& Content() const noexcept { return fContent; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const QString fName;
    const YPureData fContent;
};
