#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the next modal window that opens (a message box, a dialog) from inside its own
// event loop: `answer` gets the window, reads what it shows and closes it. Call it before
// the action that opens the window. With `which`, only a modal window for which it holds is
// answered; others (a dialog already open, say) are waited out.
inline void answerNextModal(const std::function<void(QWidget*)>& answer, int timeoutMs = 5000,
                            const std::function<bool(QWidget*)>& which = {})
{
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, answer, timeoutMs, which] {
        *waited += 10;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (!which || which(modal))) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// answerNextModal for the next modal window of class T (QMessageBox, a dialog class).
template <typename T>
void answerNextModalOf(std::function<void(T*)> answer, int timeoutMs = 5000)
{
    answerNextModal([answer](QWidget* modal) { answer(qobject_cast<T*>(modal)); }, timeoutMs,
                    [](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; });
}
