#include "dialogs/errorreport.h"

#include <QCoreApplication>
#include <QMessageBox>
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

QString boxText(const QString& message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

void show(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), boxText(message), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("errorReport"));
    box.exec();
}

} // namespace ErrorReport
