#include "app/fonts.h"
#include "app/mainform.h"
#include "board/SystemPortLink.h"
#include "dialogs/errorreport.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    registerWindowFonts();
    ErrorReport::setApplicationTitle(QStringLiteral("Corvane Demo Board Programmer"));

    const auto link = makeSystemPortLink();
    TfrmMainForm frmMainForm(*link);
    application.setWindowIcon(frmMainForm.windowIcon());
    frmMainForm.show();
    return application.exec();
}
