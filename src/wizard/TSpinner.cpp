#include "TSpinner.h"

#include "WizardPictures.h"

#include <QMovie>
#include <QPainter>

TSpinner::TSpinner(QWidget* parent)
    : QLabel(parent)
    , fMovie(new QMovie(SpinnerPicturePath(devicePixelRatioF()), {}, this)) {
    fMovie->setSpeed(SpeedPercent);
    setMovie(fMovie);
    connect(fMovie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    resize(Size, Size);
}

void TSpinner::paintEvent(QPaintEvent* /*event*/) {
    QPixmap frame = fMovie->currentPixmap();
    if (frame.isNull())
        return;
    // A frame of the larger picture covers the same 32x32 place, with every device pixel drawn.
    frame.setDevicePixelRatio(qreal(frame.width()) / Size);
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), frame);
}

void TSpinner::Start() {
    fMovie->start();
}

void TSpinner::Stop() {
    fMovie->stop();
}
