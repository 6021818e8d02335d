/*
 * Builds the user-facing error from a title and a solution, given apart or as one "title|solution"
 * text, and asserts that neither is empty and that the technical list exists.
 */
#include "TKapiFriendlyError.h"

#include "Pure.h"
#include "PureAssert.h"

TKapiFriendlyError::TKapiFriendlyError(TKapiErrorId identifier, QString title, QString solution,
                                       YPureStringList techDetails)
    : fIdentifier(identifier)
    , fTitle(std::move(title))
    , fSolution(std::move(solution))
    , fTechDetails(std::move(techDetails)) {
    PURE_ASSERT(!fTitle.isEmpty());
    PURE_ASSERT(!fSolution.isEmpty());
    PURE_ASSERT(fTechDetails);
}

TKapiFriendlyError::TKapiFriendlyError(TKapiErrorId identifier, const QString& titledSolution,
                                       YPureStringList techDetails)
    : fIdentifier(identifier)
    , fTechDetails(std::move(techDetails)) {
    const QStringList parts = titledSolution.split(u'|');
    // Exactly one bar is allowed: "Title | Advice" gives "Title" and "Advice", while a solution
    // containing another "|" fails the assertion.
    PURE_ASSERT(parts.size() == 2);
    fTitle = Trimmed(parts[0]);
    fSolution = Trimmed(parts[1]);
    // Checked after trimming, so " |advice" fails because of its blank title.
    PURE_ASSERT(!fTitle.isEmpty());
    PURE_ASSERT(!fSolution.isEmpty());
    PURE_ASSERT(fTechDetails);
}

QString TKapiFriendlyError::InfoDetails() const {
    return FormatWithObjects(u"Identifier=%s, Title=\"%s\", Solution=\"%s\", TechDetails=%o",
                             ErrorIdName(fIdentifier), fTitle, fSolution, fTechDetails);
}
