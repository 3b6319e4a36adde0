// The RS232 view's text box menu: Save As... keeps what the reader sent.
#include "devicetest/TestViews.h"

#include "reader/GuardedFile.h"
#include "ui/Prompts.h"
#include "ui/ReasonText.h"
#include "ui/ShownFileName.h"

void TestViews::saveReceived()
{
    // Taken now: what arrives while the dialog is open is not in this file.
    const QByteArray bytes = Text2->textForFile();
    const QString path = Prompts::current().saveFileName(
        {tr("Save As"), tr("Text files (*.txt);;All files (*)"), QString(), QStringLiteral("txt")});
    if (path.isEmpty())
        return;
    // A pipe or device is refused, neither replaced by a file nor opened and waited on.
    Reason why;
    if (GuardedFile::write(path, bytes, &why))
        return;
    ask(tr("The received text could not be saved to %1: %2.\nIt is still in the window; choose "
           "another file.")
            .arg(shownFileName(path), reasonText(why)),
        tr("Save As"), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}
