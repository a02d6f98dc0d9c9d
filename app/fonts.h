#pragma once

#include <QString>

// The window's faces, Tahoma (regular and bold) and MS Sans Serif, come with Debian's
// fonts-wine package. Registers those that are there with the application, and when Tahoma
// is missing sets up substitutes of similar width, so that texts still fit their controls.
// Returns how many font files were registered.
int registerWindowFonts(const QString& directory = QStringLiteral("/usr/share/wine/fonts"));
