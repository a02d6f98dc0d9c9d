// What the "Virtual Demo Board" window costs. Prints, against the targets:
//   1. hopping (Hop Space 1 ms, ADF4110 family, real pauses) with the board window and without
//      it, in pairs and in turn: the ratios of each pair, median and worst; targets: the hop
//      period with it within 1.01 x of the period without it, and the CPU time per hop with it
//      at most 1.5 x that without it (medians);
//   2. the cost of one word for the window after 100 words and after 9900 words received (the
//      list keeps 10 000): it must not grow with the words (target: at most 1.25 x);
//   3. long custom words (8192 and 32767 bits, pauses not slept): received and shown within
//      1 s, and the window no wider than after a 24-bit word.
// Exits with 1 when a target is missed. Runs on the offscreen platform unless told otherwise.
// Arguments pick sections: "hops", "growth", "long" and word lengths for it ("long 8192"),
// "pairs N" the number of pairs of section 1 (5 unless given), and "load N" to run N busy
// processes beside section 1, as a machine under load.

#include "app/mainform.h"
#include "app/virtualboardwindow.h"
#include "bench/BenchSupport.h"
#include "chips/ChipDrivers.h"
#include "links/PortAddressLink.h"
#include "sim/VirtualBoard.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename T>
T* control(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

struct HopRun {
    double periodMs;
    double cpuMsPerHop;
};

// Hops `hops` times on a virtual board with its real pauses, with or without its window.
HopRun hop(bool withBoardWindow, int hops)
{
    VirtualBoard board;
    PortAddressLink onTheBoard(board);
    TfrmMainForm form(onTheBoard);
    std::unique_ptr<VirtualBoardWindow> boardWindow;
    if (withBoardWindow) {
        boardWindow = std::make_unique<VirtualBoardWindow>(board);
        boardWindow->show();
    }
    // Shown, the window activates itself and puts itself into its start state.
    form.show();
    for (int wait = 0; wait < 1000 && form.windowTitle().isEmpty(); ++wait)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (form.windowTitle().isEmpty())
        form.FormActivate();
    control<QComboBox>(form, "cboChipSelect")->setCurrentIndex(0);
    control<QLineEdit>(form, "edtMultiFreq1")->setText(QStringLiteral("750"));
    control<QLineEdit>(form, "edtMultiFreq2")->setText(QStringLiteral("760"));
    control<QLineEdit>(form, "edtMultiTimer")->setText(QStringLiteral("1"));
    QApplication::processEvents();

    auto* timer = control<QTimer>(form, "tmrMultiFreq");
    QEventLoop loop;
    int ticks = 0;
    Clock::time_point first;
    double cpuFirst = 0;
    // Connected after the window's own handler: runs once each hop has been sent. The first
    // hop starts the clocks, so the start-up is not counted.
    QObject::connect(timer, &QTimer::timeout, &loop, [&] {
        if (++ticks == 1) {
            first = Clock::now();
            cpuFirst = cpuSeconds();
        } else if (ticks == hops + 1) {
            form.btnMultiEndClick();
            loop.quit();
        }
    });
    form.btnShowMultiFreqClick();
    form.btnMultiStartClick();
    loop.exec();
    return {secondsSince(first) * 1000.0 / hops, (cpuSeconds() - cpuFirst) * 1000.0 / hops};
}

// The CPU time the window spends on one word, on average over `words` words, after `before`
// words have been received. The board's pauses are not slept.
double cpuMsPerWord(int before, int words)
{
    VirtualBoard board(VirtualBoard::defaultBaseAddress, [](int) {});
    VirtualBoardWindow window(board);
    window.show();
    TADF4110 driver(board, board.baseAddress(), {});
    // The N counter latches of 750 and 760 MHz, in turn, as hopping sends them.
    const std::string hop[] = {"000000111010100100100001", "000000111011011000000001"};
    for (int sent = 0; sent < before; ++sent)
        driver.sendLatches({}, {}, hop[sent % 2]);
    QApplication::processEvents();

    const double start = cpuSeconds();
    for (int sent = 0; sent < words; ++sent) {
        driver.sendLatches({}, {}, hop[sent % 2]);
        QApplication::processEvents();
    }
    const double withWindow = cpuSeconds() - start;

    // The same words without the window listening: what the board itself costs.
    board.setWordListener({});
    const double alone = cpuSeconds();
    for (int sent = 0; sent < words; ++sent)
        driver.sendLatches({}, {}, hop[sent % 2]);
    return (withWindow - (cpuSeconds() - alone)) * 1000.0 / words;
}

struct LongWord {
    double seconds;
    int windowWidth;
};

// Sends one custom word of `bits` bits to the board with its window shown, pauses not slept;
// the time until the window has shown it.
LongWord longWord(int bits)
{
    VirtualBoard board(VirtualBoard::defaultBaseAddress, [](int) {});
    VirtualBoardWindow window(board);
    window.show();
    TCUSYNTH driver(board, board.baseAddress());
    driver.sendCustomRegisters({"000000111010100100100001"});
    QApplication::processEvents();
    const int widthAfterShortWord = window.width();

    std::string word;
    for (int bit = 0; bit < bits; ++bit)
        word += (bit * 7 % 3 == 0) ? '1' : '0';
    const auto start = Clock::now();
    driver.sendCustomRegisters({word});
    QApplication::processEvents();
    window.repaint();
    const double seconds = secondsSince(start);
    std::printf("    %5d bits: shown in %.3f s (target under 1 s); window %d px wide, %d px after "
                "a 24-bit word\n",
                bits, seconds, window.width(), widthAfterShortWord);
    std::fflush(stdout);
    return {seconds, window.width() - widthAfterShortWord};
}

} // namespace

// Busy processes beside the measurement, ended with the bench: processes, not threads, so
// that the CPU time measured stays this process's own.
class Load {
public:
    explicit Load(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (;;) {
                }
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
    }
    ~Load()
    {
        for (const pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    std::vector<pid_t> pids_;
};

int main(int argc, char* argv[])
{
    // The busy processes start before any Qt object exists, so that each is a plain copy.
    int load = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "load")
            load = std::max(0, std::atoi(argv[i + 1]));
    const Load busy(load);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const auto wanted = [&arguments](const char* section) {
        return arguments.isEmpty() || arguments.contains(QLatin1String(section));
    };
    std::vector<int> lengths;
    int pairs = 5;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("pairs") && i + 1 < arguments.size())
            pairs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("load") && i + 1 < arguments.size())
            ++i;
        else if (arguments[i].toInt() > 0)
            lengths.push_back(arguments[i].toInt());
    }
    if (lengths.empty())
        lengths = {8192, 32767};
    bool met = true;

    if (wanted("hops")) {
        // Without and with the window in turn, several times, so that a busy machine weighs on
        // both alike; each pair gives a ratio.
        constexpr int hops = 8;
        std::vector<double> periodWithout;
        std::vector<double> periodWith;
        std::vector<double> cpuWithout;
        std::vector<double> cpuWith;
        std::vector<double> periodRatios;
        std::vector<double> cpuRatios;
        for (int pair = 0; pair < pairs; ++pair) {
            HopRun without{};
            HopRun with{};
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (pair % 2 == 0))
                    without = hop(false, hops);
                else
                    with = hop(true, hops);
            }
            periodWithout.push_back(without.periodMs);
            periodWith.push_back(with.periodMs);
            cpuWithout.push_back(without.cpuMsPerHop);
            cpuWith.push_back(with.cpuMsPerHop);
            periodRatios.push_back(with.periodMs / without.periodMs);
            cpuRatios.push_back(with.cpuMsPerHop / without.cpuMsPerHop);
        }
        const auto [periodRatio, periodWorst] = bench::summary(periodRatios);
        const auto [cpuRatio, cpuWorst] = bench::summary(cpuRatios);
        const bool hopsMet = periodRatio <= 1.01 && cpuRatio <= 1.5;
        met = met && hopsMet;
        std::printf(
            "1. hopping at Hop Space 1 ms, %d pairs of %d hops, %d busy processes beside: "
            "without the board window period "
            "%.2f ms, CPU %.3f ms/hop; with it period %.2f ms, CPU %.3f ms/hop (medians)\n"
            "   period ratio median %.4f, worst %.4f (target <= 1.01); CPU ratio median %.3f, "
            "worst %.3f (target <= 1.5): %s\n",
            pairs, hops, load, bench::summary(periodWithout).median,
            bench::summary(cpuWithout).median, bench::summary(periodWith).median,
            bench::summary(cpuWith).median, periodRatio, periodWorst, cpuRatio, cpuWorst,
            hopsMet ? "met" : "MISSED");
        std::fflush(stdout);
    }

    if (wanted("growth")) {
        // Medians of three runs each, so that a busy machine weighs on both alike.
        const auto medianOf = [](int before) {
            std::vector<double> costs;
            costs.reserve(3);
            for (int run = 0; run < 3; ++run)
                costs.push_back(cpuMsPerWord(before, 100));
            std::sort(costs.begin(), costs.end());
            return costs[1];
        };
        const double early = medianOf(100);
        const double late = medianOf(9900);
        const double growth = late / early;
        const bool flat = growth <= 1.25;
        met = met && flat;
        std::printf("2. the window's CPU per word: %.3f ms after 100 words, %.3f ms after 9900; "
                    "ratio %.2f (target <= 1.25): %s\n",
                    early, late, growth, flat ? "met" : "MISSED");
        std::fflush(stdout);
    }

    if (wanted("long")) {
        std::printf("3. long custom words:\n");
        std::fflush(stdout);
        bool longMet = true;
        for (const int bits : lengths) {
            const LongWord result = longWord(bits);
            longMet = longMet && result.seconds < 1.0 && result.windowWidth <= 0;
        }
        met = met && longMet;
        std::printf("   %s\n", longMet ? "met" : "MISSED");
    }
    return met ? 0 : 1;
}
