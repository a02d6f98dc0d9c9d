#pragma once

// The main window on a recording port, and what the window tests do with it: find controls
// by object name, choose a chip through the list's popup, type into fields, and close and
// note every message box that opens. What a test sees of the port is plain data (the recorded
// events); the recording link and the port at its address are in windowfixture.cpp, compiled
// once into demoboard_windowtestsupport, so that a change to the link interface compiles none
// of the window tests again. The program's parts for a test are in programparts.h.

#include "app/mainform.h"
#include "support/PortEvent.h"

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

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BoardLink;

// The recording port the window sends through, as a parallel port at its address.
class WindowPort {
public:
    WindowPort();
    ~WindowPort();
    WindowPort(const WindowPort&) = delete;
    WindowPort& operator=(const WindowPort&) = delete;

    // Runs once, at the next write, before the write is recorded.
    std::function<void()> atNextWrite;

    // Makes the write with this 0-based index (counted over the link's life) raise
    // PortError(message) instead of being recorded.
    void failOnWrite(std::size_t writeIndex, std::string message);
    // Writes asked of the link over its life, a failing one included.
    std::size_t writesSeen() const;
    // Every read, write and pause, in order.
    const std::vector<PortEvent>& events() const;
    void clear();
    // The port at its address, the window's link to the board.
    BoardLink& board();

private:
    struct Links;
    std::unique_ptr<Links> links_;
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
    WindowPort link;
    TfrmMainForm form{link.board()};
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
