#include "app/waveformview.h"

#include <QPainter>
#include <QPainterPath>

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
    samples_ = std::move(samples);
    update();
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

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (samples_.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, tr("No word received yet."));
        return;
    }

    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("data")) + 2 * margin;
    const int left = margin + labelWidth;
    const double step =
        static_cast<double>(width() - left - margin) / static_cast<double>(samples_.size());
    const int lanesHeight = static_cast<int>(lanes.size()) * (laneHeight + laneGap) - laneGap;
    int top = std::max(margin, (height() - lanesHeight) / 2);

    for (const Lane& lane : lanes) {
        const int high = top + 3;
        const int low = top + laneHeight - 3;

        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(margin, top, labelWidth - margin, laneHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(lane.name));
        painter.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DotLine));
        painter.drawLine(left, low, width() - margin, low);

        QPainterPath path;
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const double x = left + step * static_cast<double>(i);
            const double y = samples_[i].*lane.level ? high : low;
            if (i == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
            path.lineTo(x + step, y);
        }
        painter.setPen(QPen(lane.colour, 2));
        painter.drawPath(path);
        top += laneHeight + laneGap;
    }
}
