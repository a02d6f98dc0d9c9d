// Hop timing of the two-frequency toggle. Runs 20 hops of the real window with the ADF4110
// family, at a Hop Space of 1000 ms and of 1 ms, through the real pauses of the port links on
// a link that reaches no port, and prints the measured hop period against what it should be:
// max(Hop Space, the time of one N-latch send). Target: within 2 %. Exits with 1 when a run
// misses it.

#include "app/mainform.h"
#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "links/PortAddressLink.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int hopCount = 20;
constexpr double tolerance = 0.02;

// Reaches no port: reads give 0 and writes vanish, but the pauses are the real ones. Each
// word begins with its one read of the data register, so the reads and the writes after them
// give the start and the end of every word sent.
class SilentTimedLink : public PortLink {
public:
    struct Word {
        Clock::time_point start;
        Clock::time_point end;
    };

    std::uint8_t readByte(std::int32_t) override
    {
        const auto now = Clock::now();
        words.push_back({now, now});
        return 0;
    }
    void writeByte(std::int32_t, std::uint8_t) override
    {
        if (!words.empty())
            words.back().end = Clock::now();
    }
    void pause(int milliseconds) override { pacer_.pause(milliseconds); }

    std::vector<Word> words;

private:
    DeadlinePacer pacer_;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

template <typename T>
T* control(const TfrmMainForm& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// Hops until `hopCount` N latches have been sent; returns whether the period met the target.
bool measure(int hopSpace)
{
    SilentTimedLink port;
    PortAddressLink link(port);
    TfrmMainForm form(link);
    form.FormActivate();
    control<QComboBox>(form, "cboChipSelect")->setCurrentIndex(0);
    control<QLineEdit>(form, "edtBasicOutputFreq")->setText(QStringLiteral("750"));
    control<QLineEdit>(form, "edtMultiFreq1")->setText(QStringLiteral("750"));
    control<QLineEdit>(form, "edtMultiFreq2")->setText(QStringLiteral("760"));
    control<QLineEdit>(form, "edtMultiTimer")->setText(QString::number(hopSpace));

    auto* timer = control<QTimer>(form, "tmrMultiFreq");
    QEventLoop loop;
    // Connected after the window's own handler, so this runs once a hop has been sent.
    QObject::connect(timer, &QTimer::timeout, &loop, [&] {
        if (port.words.size() >= hopCount) {
            form.btnMultiEndClick();
            loop.quit();
        }
    });
    form.btnShowMultiFreqClick();
    form.btnMultiStartClick();
    loop.exec();

    const auto& words = port.words;
    double sendTotal = 0;
    for (const auto& word : words)
        sendTotal += milliseconds(word.end - word.start);
    const double send = sendTotal / static_cast<double>(words.size());
    const double period = milliseconds(words.back().start - words.front().start) /
                          static_cast<double>(words.size() - 1);
    const double expected = std::max(static_cast<double>(hopSpace), send);
    const double deviation = period / expected - 1.0;
    const bool met = std::abs(deviation) <= tolerance;

    std::printf("Hop Space %4d ms: %zu hops, period %8.2f ms; one N-latch send %7.2f ms; "
                "expected max(%d, %.2f) = %8.2f ms; off by %+6.2f %% (target within %.0f %%): %s\n",
                hopSpace, words.size(), period, send, hopSpace, send, expected, deviation * 100.0,
                tolerance * 100.0, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char* argv[])
{
    // Nothing is shown: the window only has to exist, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    bool met = true;
    for (const int hopSpace : {1000, 1})
        met = measure(hopSpace) && met;
    return met ? 0 : 1;
}
