#include "dialogs/formactivation.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

FormActivation::FormActivation(QWidget* form, std::function<void()> activate)
    : QObject(form), form_(form), activate_(std::move(activate))
{
    form_->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FormActivation::focusWindowChanged);
}

void FormActivation::focusWindowChanged(QWindow* window)
{
    if (!window || window == form_->windowHandle())
        return;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window)
            continue;
        // A window of the program that the form didn't open: coming back from it is a new
        // activation.
        bool owned = false;
        for (const QWidget* p = w->parentWidget(); p && !owned; p = p->parentWidget())
            owned = p == form_;
        if (!owned)
            due_ = true;
        return;
    }
}

bool FormActivation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_) {
        if (event->type() == QEvent::Show) {
            due_ = true;
        } else if (event->type() == QEvent::WindowActivate && due_) {
            due_ = false;
            activate_();
        }
    }
    return QObject::eventFilter(watched, event);
}
