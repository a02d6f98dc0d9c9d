// PLACEHOLDER, to be deleted when dialogs/portselectform.cpp and dialogs/about.cpp land,
// together with its block in app/CMakeLists.txt: empty dialogs, so that the menu commands
// link until then.
#include "dialogs/about.h"
#include "dialogs/portselectform.h"

TfrmSelectPort::TfrmSelectPort(QWidget* owner) : QDialog(owner) {}
TfrmSelectPort::~TfrmSelectPort() = default;
TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {}
TAboutBox::~TAboutBox() = default;
