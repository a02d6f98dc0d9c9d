#include "app/virtualboardwindow.h"

#include "chips/FrequencyPlan.h"
#include "convert/PortAddress.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"
#include "sim/VirtualBoard.h"

#include "ui_virtualboardwindow.h"

#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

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
    if (!reg.chip)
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

// Long custom words are listed and captioned by their beginning: the window's width never
// follows a word's length, and drawing it costs no more than a short word's.
QString beginning(const std::string& bits, std::size_t shown)
{
    if (bits.size() <= shown)
        return text(bits);
    return text(bits.substr(0, shown)) + QStringLiteral("… (%1 in all)").arg(bits.size());
}

constexpr std::size_t listedBits = 128;
constexpr std::size_t captionHexDigits = 32;

} // namespace

VirtualBoardWindow::VirtualBoardWindow(VirtualBoard& board, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::VirtualBoardWindow>()), board_(board)
{
    ui->setupUi(this);
    // "." is the decimal separator of the program's numbers, whatever the locale.
    ui->spnBoardRefFreq->setLocale(QLocale::c());
    ui->spnBoardRefFreq->setValue(RegisterDecode::defaultReferenceMHz);
    ui->lblBoardPort->setText(text(formatAddress(board_.baseAddress())));
    ui->splWordsRegisters->setSizes({340, 570});
    // The columns start as wide as their headings and widen to what they show. The words'
    // rows are all one line high, so a new row costs the same however many there are.
    ui->tvwWords->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tvwWords->verticalHeader()->setDefaultSectionSize(ui->tvwWords->fontMetrics().height() + 4);
    for (QHeaderView* header : {ui->tvwWords->horizontalHeader(), ui->tvwRegisters->header()}) {
        for (int column = 0; column < header->count(); ++column) {
            header->resizeSection(column, 0);
            fitColumn(header, column,
                      header->model()->headerData(column, Qt::Horizontal).toString());
        }
    }

    connect(ui->spnBoardRefFreq, &QDoubleSpinBox::valueChanged, this, [this] { showSynthesis(); });
    // Nothing of the window runs inside a send: a word, or its waveform becoming whole (the
    // clock rises again after the latch), only starts the update, which runs when the send
    // has returned to the event loop and shows every word that came meanwhile at once.
    updateTimer_.setSingleShot(true);
    updateTimer_.setInterval(0);
    connect(&updateTimer_, &QTimer::timeout, this, [this] { showReceived(); });
    board_.setWordListener([this](const std::string&) { updateTimer_.start(); });
    board_.setWaveformListener([this] { updateTimer_.start(); });
    showReceived();
}

VirtualBoardWindow::~VirtualBoardWindow()
{
    board_.setWordListener({});
    board_.setWaveformListener({});
}

double VirtualBoardWindow::referenceMHz() const
{
    return ui->spnBoardRefFreq->value();
}

void VirtualBoardWindow::refresh()
{
    showRegisters();
    showSynthesis();
    showLastWord();
}

void VirtualBoardWindow::showReceived()
{
    updateTimer_.stop();
    // Words the board no longer keeps are counted, not listed: the board keeps as many as the
    // list does.
    const std::vector<std::string>& kept = board_.words();
    const std::size_t arrived = board_.wordsReceived() - wordsReceived_;
    const std::size_t listed = std::min(arrived, kept.size());
    wordsReceived_ += arrived - listed;
    for (std::size_t i = kept.size() - listed; i < kept.size(); ++i)
        addWord(kept[i]);
    fitWordsPane();
    refresh();
}

// The words' pane widens, at the registers' pane's cost down to that one's own minimum, until
// every column of the words shows whole, the last one, the register, included.
void VirtualBoardWindow::fitWordsPane()
{
    QTableWidget* list = ui->tvwWords;
    if (!isVisible())
        return;
    const int scrollBar =
        list->verticalScrollBar()->isVisible()
            ? 0
            : list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int missing = list->horizontalHeader()->length() - list->viewport()->width() + scrollBar;
    if (missing <= 0)
        return;
    QList<int> sizes = ui->splWordsRegisters->sizes();
    const int spare = sizes[1] - ui->grpRegisters->minimumSizeHint().width();
    const int grown = std::min(missing, std::max(0, spare));
    if (grown == 0)
        return;
    sizes[0] += grown;
    sizes[1] -= grown;
    ui->splWordsRegisters->setSizes(sizes);
}

// One text at a time, so a new row costs the same however many rows there are.
void VirtualBoardWindow::fitColumn(QHeaderView* header, int column, const QString& shown,
                                   int indent)
{
    const int margins =
        2 * (header->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, header) + 1) + 8;
    const int needed = header->fontMetrics().horizontalAdvance(shown) + margins + indent;
    if (header->sectionSize(column) < needed)
        header->resizeSection(column, needed);
}

void VirtualBoardWindow::addWord(const std::string& word)
{
    QTableWidget* list = ui->tvwWords;
    ++wordsReceived_;
    const int row = list->rowCount();
    list->insertRow(row);
    const QString texts[] = {QString::number(wordsReceived_), beginning(word, listedBits),
                             beginning(PortIO::binToHex(word), listedBits / 4),
                             registerText(board_.decode(word))};
    for (int column = 0; column < 4; ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        if (column == 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list->setItem(row, column, item);
        fitColumn(list->horizontalHeader(), column, texts[column]);
    }

    // Beyond listedWords words the oldest row goes, and the first row says how many older
    // words are not listed (some may never have been: the board keeps as many as the list).
    const int firstWordRow = droppedNoted_ ? 1 : 0;
    if (static_cast<std::size_t>(list->rowCount() - firstWordRow) > listedWords)
        list->removeRow(firstWordRow);
    const std::size_t unlisted =
        wordsReceived_ - static_cast<std::size_t>(list->rowCount() - firstWordRow);
    if (unlisted > 0) {
        if (!droppedNoted_) {
            droppedNoted_ = true;
            list->insertRow(0);
            list->setSpan(0, 0, 1, list->columnCount());
            auto* note = new QTableWidgetItem;
            note->setForeground(palette().color(QPalette::PlaceholderText));
            list->setItem(0, 0, note);
        }
        list->item(0, 0)->setText(QStringLiteral("%1 older words are not listed: the list keeps "
                                                 "the last %2.")
                                      .arg(unlisted)
                                      .arg(listedWords));
    }
    list->scrollToBottom();
}

void VirtualBoardWindow::showRegisters()
{
    const RegisterDecode::ChipRegisters& registers = board_.registers();
    ui->lblBoardChip->setText(!registers.chip ? QStringLiteral("none yet")
                                              : text(RegisterDecode::chipName(registers.chip)));

    QTreeWidget* tree = ui->tvwRegisters;
    // In the order of the datasheets' register maps: the counters first. Only a register whose
    // word changed is shown anew.
    const std::array<const std::optional<RegisterDecode::Register>*, 3> held{
        &registers.reference, &registers.nCounter, &registers.function};
    int place = 0;
    for (std::size_t index = 0; index < held.size(); ++index) {
        const auto& reg = *held[index];
        QTreeWidgetItem*& latch = registerItems_[index];
        if (!reg) {
            delete std::exchange(latch, nullptr);
            registerWords_[index].clear();
            continue;
        }
        const std::string shownAs = RegisterDecode::chipName(registers.chip) + ':' + reg->word;
        if (latch && registerWords_[index] == shownAs) {
            ++place;
            continue;
        }
        registerWords_[index] = shownAs;
        if (!latch) {
            latch = new QTreeWidgetItem;
            tree->insertTopLevelItem(place, latch);
            // One line across the columns: the word is longer than any field's bits.
            latch->setFirstColumnSpanned(true);
            QFont bold = latch->font(0);
            bold.setBold(true);
            latch->setFont(0, bold);
        }
        ++place;
        latch->setText(0, text(RegisterDecode::latchName(reg->latch)) + QStringLiteral(":  ") +
                              text(reg->word) + QStringLiteral("  (hex ") +
                              text(PortIO::binToHex(reg->word)) + QLatin1Char(')'));
        // The same register with new values keeps its rows and changes their texts: the tree
        // is then not laid out anew.
        const int fields = static_cast<int>(reg->fields.size());
        if (latch->childCount() != fields) {
            qDeleteAll(latch->takeChildren());
            for (int row = 0; row < fields; ++row) {
                auto* item = new QTreeWidgetItem(latch);
                item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        for (int row = 0; row < fields; ++row) {
            const RegisterDecode::Field& field = reg->fields[static_cast<std::size_t>(row)];
            QTreeWidgetItem* item = latch->child(row);
            const QString texts[] = {text(field.name), text(field.bits()),
                                     QString::number(field.value), text(field.meaning)};
            for (int column = 0; column < 4; ++column) {
                if (item->text(column) != texts[column])
                    item->setText(column, texts[column]);
                fitColumn(tree->header(), column, texts[column],
                          column == 0 ? 2 * tree->indentation() : 0);
            }
            item->setToolTip(1, bitPositions(field));
        }
        latch->setExpanded(true);
    }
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

    if (warningsListed_ && synthesis.warnings == warningsShown_)
        return;
    warningsListed_ = true;
    warningsShown_ = synthesis.warnings;
    QListWidget* list = ui->lstWarnings;
    list->clear();
    // The style's icon is looked up at the first warning, not at start: where the desktop has
    // an icon theme, finding it costs more than building the rest of the window.
    if (!synthesis.warnings.empty() && warningIcon_.isNull())
        warningIcon_ = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const std::string& message : synthesis.warnings)
        new QListWidgetItem(warningIcon_, text(message), list);
    if (synthesis.warnings.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("None"), list);
        none->setForeground(palette().color(QPalette::PlaceholderText));
    }
}

void VirtualBoardWindow::showLastWord()
{
    const std::vector<WireSample>& samples = board_.lastWaveform();
    if (ui->wavLastWord->samples() != samples)
        ui->wavLastWord->setSamples(samples);
    const std::vector<std::string>& words = board_.words();
    if (words.empty()) {
        ui->lblLastWord->clear();
        return;
    }
    const int pauses =
        std::accumulate(samples.begin(), samples.end(), 0,
                        [](int sum, const WireSample& s) { return sum + s.pauseBeforeMs; });
    // The first sample is the levels the word began from, no write of its own.
    const std::size_t writes = samples.empty() ? 0 : samples.size() - 1;
    const int reads = board_.lastWordReads();
    const std::string hex = PortIO::binToHex(words.back());
    ui->lblLastWord->setText(
        QStringLiteral("Word %1: %2 bits, hex %3. %4 %5 and %6 %7 on the port with %8 ms of "
                       "pauses between the writes, drawn one step per write.")
            .arg(wordsReceived_)
            .arg(words.back().size())
            .arg(beginning(hex, captionHexDigits))
            .arg(writes)
            .arg(writes == 1 ? QStringLiteral("write") : QStringLiteral("writes"))
            .arg(reads)
            .arg(reads == 1 ? QStringLiteral("read") : QStringLiteral("reads"))
            .arg(pauses));
}
