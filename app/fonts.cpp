#include "app/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

int registerWindowFonts(const QString& directory)
{
    const QDir dir(directory);
    int registered = 0;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
            ++registered;
    }
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        // Narrow faces first: Tahoma is narrower than most sans-serif faces.
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans Narrow"),
                                    QStringLiteral("Arial Narrow"), QStringLiteral("Verdana"),
                                    QStringLiteral("DejaVu Sans")});
    }
    return registered;
}
