// How long the "Custom" page takes to show again with many rows: the page is filled with rows,
// another chip is chosen (the page goes), then Custom again, and the time until the page has
// been drawn is measured. Target: 2000 rows show again in under 100 ms, and the time grows
// no faster than the number of rows. Exits with 1 when a target is missed.

#include "app/mainform.h"
#include "board/PortLink.h"
#include "links/PortAddressLink.h"

#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nothing is sent here; the window only needs a link.
class NoPort : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
};

// The median of several showings, in milliseconds.
double showAgainMs(int rows)
{
    NoPort port;
    PortAddressLink link(port);
    TfrmMainForm form(link);
    form.show();
    form.FormActivate();
    auto* chips = form.findChild<QComboBox*>(QStringLiteral("cboChipSelect"));
    chips->setCurrentIndex(3);
    for (int row = 0; row < rows; ++row)
        form.SpeedButton2Click();
    QApplication::processEvents();

    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        chips->setCurrentIndex(0);
        QApplication::processEvents();
        const auto start = Clock::now();
        chips->setCurrentIndex(3);
        QApplication::processEvents();
        form.repaint();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const double small = showAgainMs(200);
    const double large = showAgainMs(2000);
    const double growth = large / small;
    const bool fast = large < 100.0;
    // Ten times the rows: linear growth gives 10, quadratic 100.
    const bool linear = growth < 20.0;
    std::printf("Custom page shown again: 200 rows %.1f ms, 2000 rows %.1f ms (target under "
                "100 ms): %s; 10x the rows costs %.1fx the time (linear 10x, target under 20x): "
                "%s\n",
                small, large, fast ? "met" : "MISSED", growth, linear ? "met" : "MISSED");
    return fast && linear ? 0 : 1;
}
