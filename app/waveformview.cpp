/*
 * Reduces the recorded levels of three wires to flags per pixel column, then paints from those
 * flags. New samples and resizing both go through summarize(), which fills columns_ for the
 * current plot width. Painting looks at samples_ only to see whether there are any. One lane index
 * ties the lanes table, columns_ and the drawing loop together, so their sizes and order must
 * agree.
 */
#include "app/waveformview.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVector>

#include <algorithm>
#include <array>

namespace {

struct Lane {
    const char* name;
    bool WireSample::*level;
    QColor colour;
};

const std::array<Lane, 3> lanes{{
    {"clk", &WireSample::clk, QColor(0, 90, 200)},
    {"data", &WireSample::data, QColor(0, 140, 60)},
    {"le", &WireSample::le, QColor(200, 90, 0)},
}};

constexpr int laneHeight = 30;
constexpr int laneGap = 10;
constexpr int margin = 6;

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void WaveformView::setSamples(std::vector<WireSample> samples)
{
    // The summary is rebuilt before update(), which only schedules the repaint, so the paint finds
    // columns that match the new samples.
    samples_ = std::move(samples);
    summarize();
    update();
}

void WaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    summarize();
}

QSize WaveformView::sizeHint() const
{
    return {600, minimumSizeHint().height()};
}

QSize WaveformView::minimumSizeHint() const
{
    const int lanesHeight = static_cast<int>(lanes.size()) * (laneHeight + laneGap) - laneGap;
    return {200, lanesHeight + 2 * margin};
}

int WaveformView::plotLeft() const
{
    // The label space is measured on "data"; a longer name in lanes would need a wider one here.
    return margin + fontMetrics().horizontalAdvance(QStringLiteral("data")) + 2 * margin;
}

int WaveformView::plotWidth() const
{
    // At least one column, even in a view narrower than its labels: summarize() converts this to
    // an unsigned size, where a negative width would become huge.
    return std::max(1, width() - plotLeft() - margin);
}

void WaveformView::summarize()
{
    const int columns = plotWidth();
    const std::size_t steps = samples_.size();
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        std::vector<Column>& summary = columns_[lane];
        summary.assign(steps == 0 ? 0 : static_cast<std::size_t>(columns), Column{});
        // Step i covers [i, i + 1) * columns / steps: its first and last pixel column.
        for (std::size_t i = 0; i < steps; ++i) {
            const bool level = samples_[i].*lanes[lane].level;
            const auto first =
                static_cast<std::size_t>(i * static_cast<std::size_t>(columns) / steps);
            // The end is rounded up, so neighbouring steps can share a column. With 3 steps on 10
            // columns, step 0 covers columns 0 to 3 and step 1 covers 3 to 6; column 3 gets the
            // levels of both.
            const auto end = std::max(
                first + 1, static_cast<std::size_t>(
                               ((i + 1) * static_cast<std::size_t>(columns) + steps - 1) / steps));
            for (std::size_t c = first; c < end && c < summary.size(); ++c) {
                (level ? summary[c].high : summary[c].low) = true;
                // Steps run in time order, so the latest one to touch the column decides.
                summary[c].last = level;
            }
        }
    }
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (samples_.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, tr("No word received yet."));
        return;
    }

    const int left = plotLeft();
    const int labelWidth = left - margin;
    const int lanesHeight = static_cast<int>(lanes.size()) * (laneHeight + laneGap) - laneGap;
    int top = std::max(margin, (height() - lanesHeight) / 2);

    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
        const int high = top + 3;
        const int low = top + laneHeight - 3;

        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(margin, top, labelWidth - margin, laneHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(lanes[lane].name));
        painter.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DotLine));
        painter.drawLine(left, low, width() - margin, low);

        // Per column: an edge where the line changes within it or from the column before;
        // between edges, one level line for the whole run of columns.
        QVector<QLine> lines;
        const std::vector<Column>& summary = columns_[lane];
        int runStart = left;
        for (std::size_t c = 0; c < summary.size(); ++c) {
            const Column& column = summary[c];
            const int x = left + static_cast<int>(c);
            // The first column has no predecessor and is compared with itself, so it gets an edge
            // only if it holds both levels.
            const bool before = c > 0 ? summary[c - 1].last : column.last;
            // For low, high, high on 10 columns, column 3 holds both levels: the low run ends
            // there, a vertical is drawn, and the high run starts.
            if ((column.high && column.low) || column.last != before || (column.high && !before) ||
                (column.low && before)) {
                if (c > 0)
                    lines.append(QLine(runStart, before ? high : low, x, before ? high : low));
                lines.append(QLine(x, high, x, low));
                runStart = x;
            }
        }
        // The last run has no edge after it to draw it, so it is closed here.
        if (!summary.empty()) {
            const int y = summary.back().last ? high : low;
            lines.append(QLine(runStart, y, left + static_cast<int>(summary.size()), y));
        }
        painter.setPen(QPen(lanes[lane].colour, 2));
        painter.drawLines(lines);
        top += laneHeight + laneGap;
    }
}
