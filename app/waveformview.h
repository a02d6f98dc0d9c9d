#pragma once

#include "sim/VirtualBoard.h"

#include <QWidget>

#include <vector>

// The timing diagram of one word: the clock, data and framing (le) lines drawn one above the
// other, one step for each write to the port, as the virtual board recorded them. Steps are
// of equal width: the clock pulse of a bit takes two writes with no pause between them, so
// a time scale would make it vanish.
class WaveformView : public QWidget {
    Q_OBJECT
public:
    explicit WaveformView(QWidget* parent = nullptr);

    void setSamples(std::vector<WireSample> samples);
    const std::vector<WireSample>& samples() const { return samples_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<WireSample> samples_;
};
