/*
 * Makes a radio button with a bold caption, then names it and sets its geometry through Place.
 */
#include "WizardControls.h"

#include <QRadioButton>

QRadioButton* BoldRadioButton(QWidget* page, QAnyStringView name, const QString& caption,
                              const QRect& geometry) {
    auto* button = new QRadioButton(caption, page);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return Place(button, name, geometry);
}
