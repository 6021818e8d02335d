#pragma once

#include <QLabel>

class QMovie;

// The busy indicator of the progress pages: a 32x32 animated picture played at double speed.
class TSpinner final : public QLabel {
    Q_OBJECT

public:
    static constexpr int Size = 32;
    static constexpr int SpeedPercent = 200;

    explicit TSpinner(QWidget* parent = nullptr);

    [[nodiscard]] QMovie* Movie() const noexcept { return fMovie; }
    void Start();
    void Stop();

private:
    QMovie* fMovie;
};
