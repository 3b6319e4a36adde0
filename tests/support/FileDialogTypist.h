#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

// Types a name into the next file dialog as a user would, on Qt's own widget dialog (the
// offscreen platform has no native one), and presses Save. A message box that comes is
// recorded and answered with its accepting button (Yes to replace a file, OK). A dialog that
// stays open after the name was typed is cancelled, so the test fails instead of hanging.
class FileDialogTypist : public QObject
{
public:
    // folder: where the user goes first in the dialog; empty: where it starts.
    explicit FileDialogTypist(const QString &name, const QString &folder = {})
        : m_name(name), m_folder(folder)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &FileDialogTypist::act);
        m_timer.start();
    }

    bool typed = false;
    QStringList messages;

private:
    void act()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (!box->isVisible())
                return;
            messages << box->text();
            for (QAbstractButton *b : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(b);
                if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) {
                    b->click();
                    return;
                }
            }
            box->done(0);
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        if (typed) {
            if (++m_waited > 300)
                dialog->reject();
            return;
        }
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return;
        typed = true;
        if (!m_folder.isEmpty())
            dialog->setDirectory(m_folder);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // One key event per character, carrying it as text: non-Latin characters too.
        for (const QChar c : m_name) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
        // The dialog's Save button, pressed from the dialog's own loop: a box it opens then runs
        // while this timer can fire again (it does not fire inside its own timeout).
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (save)
            QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
    }

    QString m_name;
    QString m_folder;
    QTimer m_timer;
    int m_waited = 0;
};
