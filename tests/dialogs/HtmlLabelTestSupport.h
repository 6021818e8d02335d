#pragma once

#include "THtmlLabel.h"

#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

// A point of the label over the link to the target; the test fails when there is none.
inline QPoint PointOfAnchor(const THtmlLabel& label, const QString& target) {
    // From 1,1: QTest takes the null point for the widget's centre.
    for (int y = 1; y < label.height(); y += 2) {
        for (int x = 1; x < label.width(); x += 2) {
            if (label.AnchorAt({x, y}) == target)
                return {x, y};
        }
    }
    ADD_FAILURE() << "no link to " << target.toStdString();
    return {};
}
