// The window's start-up against a bare one. Each start runs in a process of its own (this
// program, started again with "--child KIND"), timed to the first paint of every window it
// shows from the start of the process (before it is loaded: what a user waits for) and from
// the start of main (what the program's own code and Qt's set-up take):
//   program        the main window as demoboard starts it (its fonts, its settings, its link
//                  on a port that reaches nothing);
//   virtual-board  the same with the virtual board and its window beside it;
//   bare           a QMainWindow with a label, built the same way: an application, a window,
//                  shown.
// Each start also reports its peak memory (the resident set's high-water mark, VmHWM, at the
// first paint).
// The starts run in pairs, the program and the bare window in turn, and the ratios of each
// pair give the median and the worst. Targets: the median ratio from the start of the process
// at most 1.2, for the program and for the program with the virtual board; the median ratio of
// the peak memory with the virtual board at most 1.3. Exits with 1 when a target is missed.
// Arguments: the number of pairs (15 unless given). Runs on the offscreen platform unless
// told otherwise.

#include "app/fonts.h"
#include "app/mainform.h"
#include "app/options.h"
#include "app/program.h"
#include "app/virtualboardwindow.h"
#include "bench/BenchSupport.h"
#include "board/PortLink.h"
#include "dialogs/errorreport.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reaches no port: what the program starts on when the machine has none to spare.
class NoPortLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
};

// Ends the event loop once every window watched has been painted.
class FirstPaints : public QObject {
public:
    void watch(QWidget* window)
    {
        window->installEventFilter(this);
        ++waiting_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            if (--waiting_ == 0)
                QCoreApplication::quit();
        }
        return false;
    }

private:
    int waiting_ = 0;
};

// The resident set's high-water mark of this process so far, in KiB; 0 where the system doesn't
// tell.
long long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return 0;
}

// One start of the given kind in this process: prints the steady clock's time at the start of
// main and at the first paint of its windows, in microseconds (the clock is the system's
// monotonic one, the same in every process), and the peak memory then, in KiB.
int child(const std::string& kind, int argc, char* argv[], Clock::time_point start)
{
    QApplication application(argc, argv);
    FirstPaints paints;
    std::unique_ptr<QMainWindow> bare;
    std::unique_ptr<DemoBoardProgram> program;
    if (kind == "bare") {
        bare = std::make_unique<QMainWindow>();
        bare->setCentralWidget(new QLabel(QStringLiteral("Corvane Demo Board Programmer")));
        bare->show();
        paints.watch(bare.get());
    } else {
        // As main.cpp starts the window.
        registerWindowFonts();
        ErrorReport::setApplicationTitle(QStringLiteral("Corvane Demo Board Programmer"));
        Options options;
        options.virtualBoard = kind == "virtual-board";
        DemoBoardProgram::Parts parts;
        parts.systemLink = [] { return std::make_unique<NoPortLink>(); };
        parts.boardSleeper = [](int) {};
        program = std::make_unique<DemoBoardProgram>(options, std::move(parts));
        program->show();
        paints.watch(&program->mainWindow());
        if (program->boardWindow())
            paints.watch(program->boardWindow());
    }
    QApplication::exec();
    const auto micros = [](Clock::time_point t) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count());
    };
    const long long paintMicros = micros(Clock::now());
    std::printf("%lld %lld %lld\n", micros(start), paintMicros, peakResidentKiB());
    return 0;
}

// Seconds to the first paint, from the start of the process and from the start of main, and
// the peak memory at that paint in KiB.
struct Start {
    double process = -1;
    double main = -1;
    double peakKiB = -1;
};

// Starts this program as a child of the given kind; negative times when it failed.
Start startOnce(const char* self, const char* kind)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const Clock::time_point forked = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Qt's notes of the offscreen platform are no measurement.
        if (std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(self, self, "--child", kind, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[64];
    for (ssize_t n = 0; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long mainMicros = 0;
    long long paintMicros = 0;
    long long peakKiB = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(output.c_str(), "%lld %lld %lld", &mainMicros, &paintMicros, &peakKiB) != 3)
        return {};
    const double forkMicros = static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(forked.time_since_epoch()).count());
    return {(static_cast<double>(paintMicros) - forkMicros) * 1e-6,
            static_cast<double>(paintMicros - mainMicros) * 1e-6, static_cast<double>(peakKiB)};
}

using bench::Summary;
using bench::summary;

} // namespace

int main(int argc, char* argv[])
{
    const Clock::time_point start = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == "--child")
        return child(argv[2], argc, argv, start);

    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bool met = true;
    for (const char* kind : {"program", "virtual-board"}) {
        std::vector<double> fromProcess;
        std::vector<double> fromMain;
        std::vector<double> own;
        std::vector<double> bare;
        std::vector<double> peakRatio;
        std::vector<double> ownPeak;
        std::vector<double> barePeak;
        for (int pair = 0; pair < pairs; ++pair) {
            // In turn, so that a busy machine weighs on both alike.
            const bool bareFirst = pair % 2 == 1;
            const Start first = startOnce(argv[0], bareFirst ? "bare" : kind);
            const Start second = startOnce(argv[0], bareFirst ? kind : "bare");
            const Start ownStart = bareFirst ? second : first;
            const Start bareStart = bareFirst ? first : second;
            if (ownStart.process <= 0 || bareStart.process <= 0) {
                std::printf("%s: a start failed\n", kind);
                return 1;
            }
            own.push_back(ownStart.process);
            bare.push_back(bareStart.process);
            fromProcess.push_back(ownStart.process / bareStart.process);
            fromMain.push_back(ownStart.main / bareStart.main);
            ownPeak.push_back(ownStart.peakKiB);
            barePeak.push_back(bareStart.peakKiB);
            peakRatio.push_back(ownStart.peakKiB / bareStart.peakKiB);
        }
        const Summary ratio = summary(fromProcess);
        const Summary mainRatio = summary(fromMain);
        const Summary ownTime = summary(own);
        const Summary bareTime = summary(bare);
        const Summary memory = summary(peakRatio);
        const Summary ownMemory = summary(ownPeak);
        const Summary bareMemory = summary(barePeak);
        const bool kindMet = ratio.median <= 1.2;
        // The memory target is the virtual board's; the program alone is shown beside it.
        const bool memoryTargeted = std::strcmp(kind, "virtual-board") == 0;
        const bool memoryMet = !memoryTargeted || memory.median <= 1.3;
        met = met && kindMet && memoryMet;
        std::printf("start to shown, %s: median %.1f ms (worst %.1f); bare window: median %.1f ms "
                    "(worst %.1f)\n"
                    "  ratio over %d pairs from the process's start: median %.3f, worst %.3f "
                    "(target: median <= 1.2): %s\n"
                    "  ratio from the start of main: median %.3f, worst %.3f\n",
                    kind, ownTime.median * 1e3, ownTime.worst * 1e3, bareTime.median * 1e3,
                    bareTime.worst * 1e3, pairs, ratio.median, ratio.worst,
                    kindMet ? "met" : "MISSED", mainRatio.median, mainRatio.worst);
        std::printf("  peak memory: median %.1f MB (worst %.1f); bare window: median %.1f MB "
                    "(worst %.1f); ratio: median %.3f, worst %.3f%s%s\n",
                    ownMemory.median / 1024, ownMemory.worst / 1024, bareMemory.median / 1024,
                    bareMemory.worst / 1024, memory.median, memory.worst,
                    memoryTargeted ? " (target: median <= 1.3): " : "",
                    memoryTargeted ? (memoryMet ? "met" : "MISSED") : "");
        std::fflush(stdout);
    }
    return met ? 0 : 1;
}
