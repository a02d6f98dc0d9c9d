#pragma once

#include "sim/VirtualBoard.h"

#include <QWidget>

#include <array>
#include <vector>

// The timing diagram of one word: the clock, data and framing (le) lines drawn one above the
// other, one step for each write to the port, as the virtual board recorded them. Steps are
// of equal width: the clock pulse of a bit takes two writes with no pause between them, so
// a time scale would make it vanish. Each pixel column draws the levels its steps reach, so
// drawing costs the view's width, however long the word: a word wider than the view shows
// as a band where its line changes within a column.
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
    void resizeEvent(QResizeEvent* event) override;

private:
    // What one lane's steps do within one pixel column.
    struct Column {
        bool high = false; // some step in it is high
        bool low = false;  // some step in it is low
        bool last = false; // the level at its right edge
    };
    int plotLeft() const;
    int plotWidth() const;
    // Sums the samples up by pixel column: once for each word and each width.
    void summarize();

    std::vector<WireSample> samples_;
    std::array<std::vector<Column>, 3> columns_;
};
