/*
 * Builds the messages the user reads, either from a "title|explanation" text or from a friendly
 * error, and renders each as a bold title above its explanation in HTML.
 */
#include "TTitledMessage.h"

#include "Pure.h"
#include "PureAssert.h"

using namespace Qt::Literals::StringLiterals;

const QString TechDetailsTitle = u"Podrobnosti pro odborníky"_s;

TTitledMessage TTitledMessage::FromTitledText(const QString& titledText) {
    const QStringList parts = titledText.split(u'|');
    PURE_ASSERT(parts.size() == 2);
    // Titled texts carry no technical lines, and unlike friendly errors they never set their
    // paragraphs off from the title.
    return {Trimmed(parts[0]), Trimmed(parts[1]), {}, false};
}

TTitledMessage TTitledMessage::FromFriendlyError(const YKapiFriendlyError& error) {
    PURE_ASSERT(error);
    return {error->Title(), error->Solution(), error->TechDetails()->ToStringList(), true};
}

QString TTitledMessage::Html() const {
    const bool setOff = setOffParagraphs && explanation.contains(u"<br><br>");
    return FormatWithObjects(setOff ? u"<b>%s</b><br><br>%s" : u"<b>%s</b><br>%s", title, explanation);
}
