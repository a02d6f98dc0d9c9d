// PLACEHOLDER, to be deleted: empty definitions of the main window's custom-row and
// two-frequency handlers, so that the program links until app/mainform_custom.cpp and
// app/mainform_multifreq.cpp land. The helper who adds those files deletes this one and
// its line in app/CMakeLists.txt.
#include "app/mainform.h"

void TfrmMainForm::SpeedButton2Click() {}

std::vector<std::string> TfrmMainForm::customRegisterWords() const
{
    return {};
}

void TfrmMainForm::btnShowMultiFreqClick() {}
void TfrmMainForm::btnMultiStartClick() {}
void TfrmMainForm::btnMultiEndClick() {}
void TfrmMainForm::tmrMultiFreqTimer() {}
