#include "app/virtualboardwindow.h"

#include "board/PortIO.h"
#include "chips/FrequencyPlan.h"
#include "sim/RegisterDecode.h"
#include "sim/VirtualBoard.h"

#include "ui_virtualboardwindow.h"

#include <QLocale>
#include <QStyle>
#include <QTimer>

#include <numeric>
#include <optional>
#include <string>

namespace {

const QString notReceived = QStringLiteral("—");

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

template <typename Number>
QString number(const std::optional<Number>& value)
{
    return value ? QString::number(*value) : notReceived;
}

QString frequency(const std::optional<double>& mhz)
{
    return mhz ? text(FrequencyPlan::formatFrequency(*mhz)) + QStringLiteral(" MHz") : notReceived;
}

// What a word sets on the board's chip, for the list of words received. The chip's name is
// shown once, above.
QString registerText(const RegisterDecode::Register& reg)
{
    if (reg.chip == RegisterDecode::Chip::None)
        return QStringLiteral("not a register of either chip");
    return text(RegisterDecode::latchName(reg.latch));
}

// The field's place in the word as the datasheets write it: DB15–DB2, or DB20 for one bit.
QString bitPositions(const RegisterDecode::Field& field)
{
    const int low = field.topBit - field.width + 1;
    if (field.width == 1)
        return QStringLiteral("DB%1").arg(field.topBit);
    return QStringLiteral("DB%1–DB%2").arg(field.topBit).arg(low);
}

} // namespace

VirtualBoardWindow::VirtualBoardWindow(VirtualBoard& board, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::VirtualBoardWindow>()), board_(board)
{
    ui->setupUi(this);
    // "." is the decimal separator of the program's numbers, whatever the locale.
    ui->spnBoardRefFreq->setLocale(QLocale::c());
    ui->spnBoardRefFreq->setValue(RegisterDecode::defaultReferenceMHz);
    ui->lblBoardPort->setText(
        QStringLiteral("0x") +
        text(PortIO::intToHex(static_cast<std::uint32_t>(board_.baseAddress()), 3)));
    ui->splWordsRegisters->setSizes({340, 570});

    connect(ui->spnBoardRefFreq, &QDoubleSpinBox::valueChanged, this, [this] { showSynthesis(); });
    // A send holds the event loop until its last word is out: paint at once, so that the
    // window follows the words as they arrive. The waveform of a word goes on after its latch
    // (the clock rises again): it is shown whole once the event loop runs again.
    board_.setWordListener([this](const std::string&) {
        refresh();
        repaint();
        if (!refreshPending_) {
            refreshPending_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshPending_ = false;
                refresh();
            });
        }
    });
    refresh();
}

VirtualBoardWindow::~VirtualBoardWindow()
{
    board_.setWordListener({});
}

double VirtualBoardWindow::referenceMHz() const
{
    return ui->spnBoardRefFreq->value();
}

void VirtualBoardWindow::refresh()
{
    addNewWords();
    showRegisters();
    showSynthesis();
    showLastWord();
}

void VirtualBoardWindow::addNewWords()
{
    const std::vector<std::string>& words = board_.words();
    if (wordsShown_ == words.size())
        return;
    for (; wordsShown_ < words.size(); ++wordsShown_) {
        const std::string& word = words[wordsShown_];
        auto* item = new QTreeWidgetItem(ui->tvwWords);
        item->setText(0, QString::number(wordsShown_ + 1));
        item->setText(1, text(word));
        item->setText(2, text(PortIO::binToHex(word)));
        item->setText(3, registerText(RegisterDecode::decodeRegister(word)));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int column = 0; column < ui->tvwWords->columnCount(); ++column)
        ui->tvwWords->resizeColumnToContents(column);
    ui->tvwWords->scrollToBottom();
}

void VirtualBoardWindow::showRegisters()
{
    const RegisterDecode::ChipRegisters& registers = board_.registers();
    ui->lblBoardChip->setText(registers.chip == RegisterDecode::Chip::None
                                  ? QStringLiteral("none yet")
                                  : text(RegisterDecode::chipName(registers.chip)));

    QTreeWidget* tree = ui->tvwRegisters;
    tree->clear();
    // In the order of the datasheets' register maps: the counters first.
    for (const auto* reg : {&registers.reference, &registers.nCounter, &registers.function}) {
        if (!*reg)
            continue;
        auto* latch = new QTreeWidgetItem(tree);
        // One line across the columns: the word is longer than any field's bits.
        latch->setFirstColumnSpanned(true);
        latch->setText(0, text(RegisterDecode::latchName((*reg)->latch)) + QStringLiteral(":  ") +
                              text((*reg)->word) + QStringLiteral("  (hex ") +
                              text(PortIO::binToHex((*reg)->word)) + QLatin1Char(')'));
        QFont bold = latch->font(0);
        bold.setBold(true);
        latch->setFont(0, bold);
        for (const RegisterDecode::Field& field : (*reg)->fields) {
            auto* row = new QTreeWidgetItem(latch);
            row->setText(0, text(field.name));
            row->setText(1, text(field.bits()));
            row->setText(2, QString::number(field.value));
            row->setText(3, text(field.meaning));
            row->setToolTip(1, bitPositions(field));
            row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    tree->expandAll();
    for (int column = 0; column < tree->columnCount(); ++column)
        tree->resizeColumnToContents(column);
}

void VirtualBoardWindow::showSynthesis()
{
    const RegisterDecode::Synthesis synthesis = board_.synthesis(referenceMHz());
    ui->lblR->setText(number(synthesis.R));
    ui->lblB->setText(number(synthesis.B));
    ui->lblA->setText(number(synthesis.A));
    ui->lblP->setText(number(synthesis.P));
    ui->lblN->setText(number(synthesis.N));
    ui->lblPhaseDetectorFreq->setText(frequency(synthesis.phaseDetectorMHz));
    ui->lblOutputFreq->setText(frequency(synthesis.outputMHz));

    QListWidget* list = ui->lstWarnings;
    list->clear();
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const std::string& message : synthesis.warnings)
        new QListWidgetItem(warning, text(message), list);
    if (synthesis.warnings.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("None"), list);
        none->setForeground(palette().color(QPalette::PlaceholderText));
    }
}

void VirtualBoardWindow::showLastWord()
{
    const std::vector<WireSample>& samples = board_.lastWaveform();
    ui->wavLastWord->setSamples(samples);
    const std::vector<std::string>& words = board_.words();
    if (words.empty()) {
        ui->lblLastWord->clear();
        return;
    }
    const int pauses =
        std::accumulate(samples.begin(), samples.end(), 0,
                        [](int sum, const WireSample& s) { return sum + s.pauseBeforeMs; });
    ui->lblLastWord->setText(
        QStringLiteral("Word %1: %2 bits, hex %3. %4 writes to the port with %5 ms of pauses "
                       "between them, drawn one step per write.")
            .arg(words.size())
            .arg(words.back().size())
            .arg(text(PortIO::binToHex(words.back())))
            .arg(samples.size())
            .arg(pauses));
}
