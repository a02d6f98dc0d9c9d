#pragma once

#include <QString>

#include <exception>
#include <utility>

class QWidget;

// The standard error report: every event handler runs through guard(), which catches any
// std::exception, shows its message in a box with the error icon and an OK button, titled
// with the application title, and returns to the event loop. No exception crosses Qt's
// signal-slot machinery.
namespace ErrorReport {

// The application title: what the error boxes and the about box show. Kept apart from
// QGuiApplication::applicationDisplayName, which Qt would append to every window title.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// The width below which a box would cut its title short: the title's text in the title bar's
// font, with room for the bar's icon and buttons.
int minimumWidthForTitle(const QWidget& box);

// The message as the box shows it: a "." appended unless it already ends in one.
QString boxText(const QString& message);

// Shows the error box, modal, and returns when the user has pressed OK.
void show(QWidget* parent, const QString& message);

// Runs a handler; an error that escapes it ends it at once and is reported.
template <typename Handler>
void guard(QWidget* parent, Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        show(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        show(parent, QStringLiteral("Unexpected error"));
    }
}

} // namespace ErrorReport
