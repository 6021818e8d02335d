#pragma once

#include "TKapiFriendlyError.h"

#include <QStringList>

// The heading of the technical lines of an error, for support staff.
extern const QString TechDetailsTitle;

// A message as the user reads it, whether in a dialog or on a terminal: a short plain title,
// an explanation in the program's small HTML, and technical lines shown literally (may be none).
struct TTitledMessage {
    QString title;
    QString explanation;
    QStringList techLines;
    // An explanation of several paragraphs ("<br><br>") is set off from the title by an empty
    // line; the program's own titled texts follow the title directly.
    bool setOffParagraphs = false;

    // From a titled text "title|explanation": exactly one bar (an assertion), both parts trimmed.
    [[nodiscard]] static TTitledMessage FromTitledText(const QString& titledText);
    // From a server's or the saving's error: its title, solution and technical lines.
    [[nodiscard]] static TTitledMessage FromFriendlyError(const YKapiFriendlyError& error);

    // The bold title over the explanation, as inserted: HTML in the explanation takes effect.
    [[nodiscard]] QString Html() const;
};
