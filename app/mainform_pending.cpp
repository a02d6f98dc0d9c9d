// PLACEHOLDER, to be deleted when the dialogs land (dialogs/portselectform.cpp and
// dialogs/about.cpp): empty dialogs, so that the menu commands link.
#include "dialogs/about.h"
#include "dialogs/portselectform.h"

TfrmSelectPort::TfrmSelectPort(QWidget* owner) : QDialog(owner) {}
TfrmSelectPort::~TfrmSelectPort() = default;
TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {}
TAboutBox::~TAboutBox() = default;
