#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>

bool RecyclePath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Qt's trash is the recycle bin on Windows and the freedesktop trash elsewhere.
    return QFile::moveToTrash(path) && !QFileInfo::exists(path);
}
