// The main window's File menu (New, Open, Save, Save as, Exit) and the closing of the window.
#include "files/FileMenu.h"
#include "files/FileCommands.h"
#include "reader/SetFile.h"
#include "ui/MainWindow.h"
#include "ui/ProgramEnd.h"
#include "ui/ReasonText.h"
#include "ui/ShownFileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace FileCommands;

QString warningTitle()
{
    return FileMenu::tr("Warning");
}

void remember(const QString &path)
{
    lastFolder() = QFileInfo(path).absolutePath();
}

// Writes the holder's text into path. On failure the user hears why and the holder stays,
// so the settings still count as unsaved; leaving says whether the program was to end.
bool saveHolder(MainWindow &main, const QString &path, bool leaving)
{
    Reason why;
    if (!SetFile::write(path, main.holderText(), &why)) {
        QString text = FileMenu::tr("The settings could not be saved to \"%1\": %2.")
                           .arg(shownFileName(path), reasonText(why));
        text += leaving ? FileMenu::tr("\nThe program keeps running so that you can save them "
                                       "elsewhere.")
                        : FileMenu::tr("\nThey are not saved yet; choose another place.");
        ask(text, FileMenu::tr("Save setting file"), Prompts::Buttons::Ok,
            Prompts::Icon::Exclamation);
        return false;
    }
    remember(path);
    return true;
}

void saveCommand(MainWindow &main, const QString &nothingToSave)
{
    main.leaveTestViews();
    if (main.holderText().isEmpty()) {
        if (ask(nothingToSave, warningTitle(), Prompts::Buttons::OkCancel, Prompts::Icon::None) ==
            Prompts::Answer::Ok)
            main.showSettingsWindow();
        return;
    }
    const QString path = Prompts::current().saveFileName(saveRequest());
    if (path.isEmpty())
        return;
    if (!saveHolder(main, path, false))
        return;
    main.clearHolder(); // saved
}

// Asked before the program ends with unsaved settings: OK saves, Cancel ends without saving.
Prompts::Answer askSaved()
{
    return ask(FileMenu::tr("Have you saved your setting?"), warningTitle(),
               Prompts::Buttons::OkCancel, Prompts::Icon::None);
}

void refuseFile(const QString &path, const Reason &why)
{
    ask(FileMenu::tr("\"%1\" cannot be opened as a setting file: %2.\nNothing was changed.")
            .arg(shownFileName(path), reasonText(why)),
        FileMenu::tr("Open setting file"), Prompts::Buttons::Ok, Prompts::Icon::Exclamation);
}

} // namespace

FileMenu::FileMenu(MainWindow &main, QObject *parent) : QObject(parent), m_main(main)
{
    setObjectName(QStringLiteral("fileMenu"));
}

void FileMenu::newFile()
{
    m_main.leaveTestViews();
    m_main.clearHolder();
    m_main.showSettingsWindow();
}

void FileMenu::openFile()
{
    m_main.leaveTestViews();
    const QString path = Prompts::current().openFileName(openRequest());
    if (path.isEmpty())
        return;

    const SetFile::ReadResult file = SetFile::read(path);
    if (file.status != SetFile::ReadResult::Ok) {
        refuseFile(path, file.reason);
        return;
    }
    Reason why;
    const std::optional<SetFile::Decoded> settings = SetFile::decode(file.text, &why);
    if (!settings) {
        refuseFile(path, why);
        return;
    }
    remember(path);

    m_main.setHolderText(file.text);
    m_main.showSettings(*settings);
}

void FileMenu::saveFile()
{
    saveCommand(m_main, tr("  Please create a file"));
}

void FileMenu::saveFileAs()
{
    saveCommand(m_main, tr("   Please create a file"));
}

void FileMenu::exitProgram()
{
    m_main.leaveTestViews();
    if (m_main.holderText().isEmpty()) {
        EndProgram();
        return;
    }
    switch (askSaved()) {
    case Prompts::Answer::Ok:
        break;
    case Prompts::Answer::Dismissed:
        return; // Escape means back to the program, not the end of unsaved settings
    default:
        EndProgram();
        return;
    }
    const QString path = Prompts::current().saveFileName(saveRequest());
    if (path.isEmpty())
        return; // the program goes on running
    if (!saveHolder(m_main, path, true))
        return;
    EndProgram();
}

bool FileMenu::mayClose()
{
    if (!m_main.holderText().isEmpty()) {
        const Prompts::Answer answer = askSaved();
        if (answer == Prompts::Answer::Dismissed)
            return false; // back to the program, as at Exit
        if (answer == Prompts::Answer::Ok) {
            const QString path = Prompts::current().saveFileName(saveRequest());
            if (!path.isEmpty() && !saveHolder(m_main, path, true))
                return false; // nothing saved: stay so the user can save elsewhere
        }
    }
    EndProgram();
    return true;
}
