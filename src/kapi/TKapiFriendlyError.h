#pragma once

#include "Kapi.h"
#include "TPureStringList.h"

// A failure as the user sees it: its category, a plain-text title, an explanation with advice
// in the small HTML of the program's texts, and technical lines for experts (never absent,
// shared with the outcome that produced the error).
class TKapiFriendlyError final : public TPureObject {
public:
    // Title and solution must not be empty, the list must exist.
    TKapiFriendlyError(TKapiErrorId identifier, QString title, QString solution, YPureStringList techDetails);
    // A titled text "title|solution", both parts trimmed.
    TKapiFriendlyError(TKapiErrorId identifier, const QString& titledSolution, YPureStringList techDetails);

    [[nodiscard]] TKapiErrorId Identifier() const noexcept { return fIdentifier; }
    [[nodiscard]] const QString& Title() const noexcept { return fTitle; }
    [[nodiscard]] const QString& Solution() const noexcept { return fSolution; }
    [[nodiscard]] const YPureStringList& TechDetails() const noexcept { return fTechDetails; }

    [[nodiscard]] QString InfoDetails() const override;

private:
    const TKapiErrorId fIdentifier;
    QString fTitle;
    QString fSolution;
    const YPureStringList fTechDetails;
};

using YKapiFriendlyError = TRef<TKapiFriendlyError>;
