#include "WizardControls.h"

#include <QRadioButton>

QRadioButton* BoldRadioButton(QWidget* page, const QString& name, const QString& caption,
                              const QRect& geometry) {
    auto* button = new QRadioButton(caption, page);
    button->setObjectName(name);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setGeometry(geometry);
    return button;
}
