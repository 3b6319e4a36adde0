// Texts of Qt's own dialogs that Qt's translations of Debian 12 (qt6-translations-l10n) lack:
// lupdate takes them into the program's translations, which are searched before Qt's.
#include <QtGlobal>

namespace {

struct QtText
{
    const char *source;
    const char *comment;
};

// The Type column of the file dialog (context and comments as Qt 6 asks for them).
[[maybe_unused]] constexpr QtText fileTypes[] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

} // namespace
