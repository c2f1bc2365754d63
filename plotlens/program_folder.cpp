/*
 * Resolves files under the program folder, which is the executable's directory unless a setting
 * overrides it, matching each path part without regard to letter case.
 */
#include "plotlens/program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace land::lens {

namespace {
QString& folderSetting() {
    // As a function-local static, the setting starts empty and is shared by every caller.
    static QString folder;
    return folder;
}
}  // namespace

QString programFolder() { return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting(); }

void setProgramFolder(const QString& folder) { folderSetting() = folder; }

QString programFile(const QString& relative) {
    QString path = programFolder();
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QDir dir(path);
        QString found = part;
        // An exact match skips the directory listing; otherwise the first case-insensitive entry
        // wins.
        if (!dir.exists(part)) {
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
        }
        // With no matching entry the part stays as written, and any later parts are looked up
        // under that missing path.
        path = dir.filePath(found);
    }
    return path;
}

}  // namespace land::lens
