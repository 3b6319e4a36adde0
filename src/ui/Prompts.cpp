#include "ui/Prompts.h"

#include "ui/AppInfo.h"
#include "ui/FileDates.h"
#include "ui/ShownFileName.h"
#include "ui/WindowSetup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#ifdef Q_OS_UNIX
#include <pwd.h>
#endif

namespace {

// A message box is as wide as its text and buttons need, and a window manager cuts a longer
// title ("Searc... -4710"): a strut across the box's layout makes room for the whole title.
void makeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = WindowSetup::titleBarWidth(&box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
}

// Tells a box closed with Escape or its close button from one answered with a button: Qt
// reports both as the escape button (Cancel, or No).
class MessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool dismissed = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel))
            dismissed = true;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        QMessageBox::closeEvent(event);
        dismissed = dismissed || event->isAccepted();
    }
};

// The save dialog that gives back the name typed, whatever it holds. Qt's own dialog reads
// double quotes in its name box as marks around several names ("a" "b") and would give the
// quoted part alone, a file the user never named, and reads "~name" as that user's home even
// where no such user exists: such names are taken whole here.
class SaveDialog final : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The name typed when the dialog was accepted; empty: chosen another way, or a native
    // dialog that has no name box of Qt's.
    QString typed;
    // Set when the name typed was taken whole here.
    QString takenWhole;

    // The file the typed name names, with the default suffix as Qt adds it.
    QString pathOfTyped() const
    {
        QString name = typed;
        if (!defaultSuffix().isEmpty() && !QFileInfo(name).fileName().contains(u'.'))
            name += u'.' + defaultSuffix();
        return QDir::cleanPath(directory().absoluteFilePath(name));
    }

protected:
    // "~x.txt" where no user x.txt exists: a file name, not a home folder.
    static bool namesNoHome(const QString &typed)
    {
#ifdef Q_OS_UNIX
        if (!typed.startsWith(u'~') || typed.size() == 1 || typed.at(1) == u'/')
            return false;
        const QByteArray user = typed.mid(1).section(u'/', 0, 0).toLocal8Bit();
        return ::getpwnam(user.constData()) == nullptr;
#else
        Q_UNUSED(typed);
        return false;
#endif
    }

    void accept() override
    {
        const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        typed = edit && edit->isVisible() ? edit->text() : QString();
        if (!typed.contains(u'"') && !namesNoHome(typed)) {
            QFileDialog::accept();
            return;
        }
        const QString path = pathOfTyped();
        const QFileInfo info(path);
        if (info.isDir()) {
            setDirectory(path);
            return;
        }
        // As Qt's dialog asks before a file is replaced.
        if (info.exists() && !testOption(DontConfirmOverwrite) &&
            QMessageBox::warning(this, windowTitle(),
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(shownFileName(info.fileName())),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes)
            return;
        takenWhole = path;
        QDialog::accept();
    }
};

class DialogPrompts final : public Prompts
{
public:
    Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        MessageBox box(QApplication::activeWindow());
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? AppInfo::title() : title);
        switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        // The first button named is the default, as it is where the boxes come from; a
        // platform theme would otherwise pick its own (GNOME's focuses No).
        switch (buttons) {
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        }
        makeRoomForTitle(box);
        const int chosen = box.exec();
        if (buttons != Buttons::Ok && box.dismissed)
            return Answer::Dismissed;
        switch (chosen) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Dismissed;
        }
    }

    QString openFileName(const FileRequest &request) override
    {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory,
                           request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        FileDates::use(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles().value(0);
    }

    QString saveFileName(const FileRequest &request) override
    {
        SaveDialog dialog(QApplication::activeWindow(), request.title, request.directory,
                          request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        FileDates::use(dialog);
        if (!request.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        if (!dialog.takenWhole.isEmpty())
            return dialog.takenWhole;
        const QString chosen = dialog.selectedFiles().value(0);
        // Should the dialog give another file than the one typed, nothing is written.
        const QString typedName = QFileInfo(dialog.pathOfTyped()).fileName();
        if (!chosen.isEmpty() && !dialog.typed.isEmpty() && !dialog.typed.startsWith(u'~') &&
            QFileInfo(chosen).fileName() != typedName) {
            ask(QCoreApplication::translate("Prompts",
                                            "The name \"%1\" cannot be used as typed: the "
                                            "dialog gave \"%2\".\nNothing was saved; choose "
                                            "another name.")
                    .arg(shownFileName(dialog.typed), shownFileName(chosen)),
                request.title, Buttons::Ok, Icon::Exclamation);
            return {};
        }
        return chosen;
    }
};

DialogPrompts dialogPrompts;
Prompts *installed = nullptr;

} // namespace

Prompts &Prompts::current()
{
    return installed ? *installed : dialogPrompts;
}

void Prompts::install(Prompts *prompts)
{
    installed = prompts;
}
