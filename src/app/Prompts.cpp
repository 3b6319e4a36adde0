#include "app/Prompts.h"

#include "app/AppInfo.h"
#include "app/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// A message box is as wide as its text and buttons need, and a window manager cuts a longer
// title ("Searc... -4710"): a strut across the box's layout makes room for the whole title.
void makeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = Windows::titleBarWidth(&box) - margins.left() - margins.right();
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
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title,
                                            request.directory, request.filter);
    }

    QString saveFileName(const FileRequest &request) override
    {
        QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory,
                           request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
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
