#include "dialogs/errorreport.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVariant>

namespace ErrorReport {

namespace {
constexpr const char* titleProperty = "demoboardApplicationTitle";
}

void setApplicationTitle(const QString& title)
{
    if (auto* app = QCoreApplication::instance())
        app->setProperty(titleProperty, title);
}

QString applicationTitle()
{
    if (auto* app = QCoreApplication::instance())
        return app->property(titleProperty).toString();
    return {};
}

int minimumWidthForTitle(const QWidget& box)
{
    // The title bar's icon and its three buttons, as most window managers draw them.
    constexpr int titleBarControls = 4 * 32;
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const QFontMetrics metrics(titleFont);
    return metrics.horizontalAdvance(box.windowTitle()) + titleBarControls;
}

QString boxText(const QString& message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

void show(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), boxText(message), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("errorReport"));
    // A short message would make the box narrower than its title, which the window manager
    // then cuts short: the box is at least as wide as the title with the title bar's icon and
    // buttons beside it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = minimumWidthForTitle(box);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

} // namespace ErrorReport
