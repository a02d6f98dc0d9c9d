#pragma once

// The main window on a recording port, and what the window tests do with it: find controls
// by object name, choose a chip through the list's popup, type into fields, and close and
// note every message box that opens.

#include "app/mainform.h"
#include "app/program.h"
#include "links/PortAddressLink.h"
#include "support/RecordingLink.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A recording link that can look at the window when the next byte is written.
class ProbeLink : public RecordingLink {
public:
    // Runs once, at the next write, before the write is recorded.
    std::function<void()> atNextWrite;

    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        if (auto probe = std::exchange(atNextWrite, nullptr))
            probe();
        RecordingLink::writeByte(address, value);
    }
};

// Closes every message box that opens while it lives, by its OK button, and notes it.
class MessageBoxes {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxes()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == answered_)
                return;
            answered_ = box;
            if (whenShown)
                whenShown();
            shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->reject();
        });
        timer_.start();
    }

    // The boxes noted so far, forgotten once taken.
    std::vector<Shown> take() { return std::exchange(shown, {}); }

    std::vector<Shown> shown;
    // Runs when a box is noted, while it is still open.
    std::function<void()> whenShown;

private:
    QTimer timer_;
    // Cleared when the box goes: the next box may be built at the same address (the error
    // report keeps its box on the stack), and must not pass for the one already answered.
    QPointer<QMessageBox> answered_;
};

struct WindowFixture {
    ProbeLink link;
    PortAddressLink board{link};
    TfrmMainForm form{board};
    MessageBoxes boxes;

    // Shows the window and waits for its first activation.
    bool start()
    {
        form.show();
        return QTest::qWaitForWindowActive(&form);
    }

    // Waits until the window is the active one again, as after a popup or a box closed:
    // focus moves and their leave handlers happen only in the active window.
    bool active()
    {
        if (!form.isActiveWindow())
            form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }

    template <typename T = QWidget>
    T* get(const char* name) const
    {
        T* control = form.findChild<T*>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control named %s", name);
        return control;
    }

    QLineEdit* field(const char* name) const { return get<QLineEdit>(name); }
    QString text(const char* name) const { return field(name)->text(); }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QTabWidget* pages() const { return get<QTabWidget>("pclPageInterface"); }

    // The object names of the pages whose tabs are shown, in tab order.
    QStringList visibleTabs() const
    {
        QStringList names;
        for (int index = 0; index < pages()->count(); ++index)
            if (pages()->isTabVisible(index))
                names << pages()->widget(index)->objectName();
        return names;
    }

    QStringList logLines() const
    {
        const QString log = get<QPlainTextEdit>("mmoBasicOutput")->toPlainText();
        return log.isEmpty() ? QStringList() : log.split(QLatin1Char('\n'));
    }

    // Opens the chip list with the mouse, points at the entry and takes it with Enter.
    bool chooseChip(int index)
    {
        auto* list = get<QComboBox>("cboChipSelect");
        if (!active())
            return false;
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }))
            return false;
        const QModelIndex entry = view->model()->index(index, 0);
        QTest::mouseMove(view->viewport(), view->visualRect(entry).center());
        view->setCurrentIndex(entry);
        QTest::keyClick(view, Qt::Key_Return);
        return QTest::qWaitFor(
                   [&] { return list->currentIndex() == index && !view->isVisible(); }) &&
               active();
    }

    // Shows a page by clicking its tab.
    void showPage(const char* name)
    {
        QTabBar* bar = pages()->tabBar();
        active();
        const int index = pages()->indexOf(get(name));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    // Clicks into a field, selects its text and types over it (keys go through the field's
    // key filter). Stays in the field.
    void typeInto(const char* name, const QString& keys)
    {
        QLineEdit* edit = field(name);
        active();
        QTest::mouseClick(edit, Qt::LeftButton);
        active(); // leaving the field before may have shown a box
        edit->selectAll();
        if (keys.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, keys);
    }

    // Leaves the focused control with the Tab key.
    void leave()
    {
        active();
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &form, Qt::Key_Tab);
    }

    void enter(const char* name, const QString& keys)
    {
        typeInto(name, keys);
        leave();
    }

    void click(const char* name)
    {
        active();
        QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton);
    }
};

// The program's parts for a test: the parallel port a RecordingLink, whose address `made`
// takes each time the program builds one (and `count` counts, when given), and no sleep
// between the words.
inline DemoBoardProgram::Parts recordingParts(RecordingLink*& made, int* count = nullptr)
{
    DemoBoardProgram::Parts parts;
    made = nullptr;
    parts.systemLink = [&made, count] {
        auto link = std::make_unique<RecordingLink>();
        made = link.get();
        if (count)
            ++*count;
        return link;
    };
    parts.boardSleeper = [](int) {};
    return parts;
}

// Chooses the ADF4110 family and sends its latches with the mouse.
inline bool sendADF4110Defaults(TfrmMainForm& window)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    window.findChild<QComboBox*>("cboChipSelect")->setCurrentIndex(0);
    auto* send = window.findChild<QPushButton*>("btnSendLatches");
    if (!send->isEnabled())
        return false;
    QTest::mouseClick(send, Qt::LeftButton);
    return true;
}
