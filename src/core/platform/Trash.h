#pragma once

#include <QString>

// Moves a file or folder to the desktop's trash (the Windows recycle bin); true when it is gone
// from its place.
bool RecyclePath(const QString &path);
