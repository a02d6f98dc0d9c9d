#include "app/fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

int registerWindowFonts(const QString& directory)
{
    const QDir dir(directory);
    int registered = 0;
    bool tahomaRegistered = false;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        ++registered;
        tahomaRegistered = tahomaRegistered || QFontDatabase::applicationFontFamilies(id).contains(
                                                   QStringLiteral("Tahoma"));
    }
    // Asking for a family makes the font database read every face of the system: only done
    // when Tahoma didn't come with the files registered here.
    if (!tahomaRegistered && !QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
        // Narrow faces first: Tahoma is narrower than most sans-serif faces.
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("DejaVu Sans Condensed"),
                                    QStringLiteral("Liberation Sans Narrow"),
                                    QStringLiteral("Arial Narrow"), QStringLiteral("Verdana"),
                                    QStringLiteral("DejaVu Sans")});
    }
    return registered;
}
