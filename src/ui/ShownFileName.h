#pragma once

#include <QString>

// A file's name for a message box: in the system's form, and shortened in the middle ("…")
// where it would make the box wider than the screen (a name of 255 bytes has no blank to wrap
// at).
QString shownFileName(const QString &path);
