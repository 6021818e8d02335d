#pragma once

#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

// How the GUI tests reach a page's controls (by the object names the pages give them) and use
// them as a user would.

// The child of that class and object name anywhere under the parent; a missing one fails the test
// (and gives null).
template <class Control>
Control* FindControl(const QObject& parent, const QString& name) {
    auto* control = parent.findChild<Control*>(name);
    EXPECT_NE(control, nullptr) << "no control " << name.toStdString();
    return control;
}

// Replaces the box's text as a user would: select all, then type.
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
