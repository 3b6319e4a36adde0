// The RS232 view's text box menu: Save As... keeps what the reader sent.
#include "app/Prompts.h"
#include "app/frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

void frmMain::Text2_SaveAs()
{
    // Taken now: what arrives while the dialog is open is not in this file.
    const QByteArray bytes = Text2->textForFile();
    const QString path = Prompts::current().saveFileName(
        {QStringLiteral("Save As"), QStringLiteral("Text files (*.txt);;All files (*)"), QString(),
         QStringLiteral("txt")});
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    file.setDirectWriteFallback(true); // a writable file in a folder that is not
    QString why;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A pipe or device would be replaced by the file, or opened and waited on.
        why = QStringLiteral("it is not a regular file");
    } else if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
               file.commit()) {
        return;
    } else {
        why = file.errorString();
    }
    ask(QStringLiteral("The received text could not be saved to %1: %2.\nIt is still in the "
                       "window; choose another file.")
            .arg(QDir::toNativeSeparators(path), why),
        QStringLiteral("Save As"), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}
