#pragma once

#include <QStringList>

class QWidget;

// Checks a page or dialog as a user sees it, at its current size with the installed fonts, and
// reports each fault as a test failure naming the controls:
// - every visible control lies inside the root widget;
// - no two visible controls with the same parent overlap, unless the pair "nameA|nameB" (object
//   names, either order) is allowed;
// - every caption fits its control: labels, buttons, check and radio boxes, group box titles and
//   HTML labels (except those that cut their text with an ellipsis on purpose).
// Qt's own inner parts of composite controls (scroll bars, viewports, spin box edits) are skipped.
// Show the root (or at least lay it out) before the check.
void ExpectSoundLayout(QWidget& root, const QStringList& allowedOverlaps = {});
