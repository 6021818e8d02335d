#include "TSpinner.h"

#include "WizardPictures.h"

#include <QMovie>

TSpinner::TSpinner(QWidget* parent)
    : QLabel(parent)
    , fMovie(new QMovie(SpinnerPicturePath(), {}, this)) {
    fMovie->setSpeed(SpeedPercent);
    setMovie(fMovie);
    resize(Size, Size);
}

void TSpinner::Start() {
    fMovie->start();
}

void TSpinner::Stop() {
    fMovie->stop();
}
