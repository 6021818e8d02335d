#pragma once

#include <QLabel>

class QMovie;

// The busy indicator of the progress pages: a 32x32 animated picture played at double speed,
// drawn from the picture at twice the size on screens scaled above 1.
class TSpinner final : public QLabel {
    Q_OBJECT

public:
    static constexpr int Size = 32;
    static constexpr int SpeedPercent = 200;

    explicit TSpinner(QWidget* parent = nullptr);

    [[nodiscard]] QMovie* Movie() const noexcept { return fMovie; }
    void Start();
    void Stop();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* fMovie;
};
