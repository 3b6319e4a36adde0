#pragma once

#include <QPlainTextEdit>
#include <QTimer>

// The receive display: a plain text box whose insertion at the caret costs the same whether it
// holds a kilobyte or many megabytes, both for one endless line (hex mode) and for many short
// ones (text mode). A text block is laid out as a whole on every change and each block adds to
// the document's bookkeeping, so blocks hold a bounded number of characters: long lines are
// cut into blocks of about BlockChars joined by soft breaks (the word wrap shows them as one
// flowing line), short lines share a block, separated by line separators (U+2028), and a real
// paragraph break comes only when a block is full. text() and copying give the text without the
// soft breaks and with "\n" for every line break. CR, LF and CR LF each make one line break, also
// when a CR LF is split between two insertions.
// Received text is shown in coalesced updates, at most UpdatesPerSecond a second however many
// reads bring it, and the box keeps a bounded amount: once it holds well over KeptChars, older
// text goes from the top in whole lines (a line longer than that, such as hex mode's, between
// two values), and the tooltip says so until the box is emptied.
class ReceiveTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int BlockChars = 1024;
    // A block of short lines ends at the first line break after this many characters: a
    // smaller block is laid out faster when a small insertion or a repaint touches it. Being
    // below BlockChars, it never lets a soft break cut a line shorter than itself.
    static constexpr int LineBlockChars = 512;

    static constexpr int UpdatesPerSecond = 30;
    static constexpr int KeptChars = 1'000'000;

    explicit ReceiveTextBox(QWidget *parent = nullptr);

    // Received text: at the next display update it is put at the caret (replacing the
    // selection there) and the caret is placed after the last character. Text that waits for
    // the update keeps its order; emptying the box drops it too. With nothing waiting, ""
    // places the caret at once.
    void showReceived(const QString &text);
    // Whether everything given to showReceived() is shown.
    bool isUpToDate() const { return m_pending.isEmpty(); }
    // Brings the display up to date now.
    void updateNow();

    // Puts text at the caret at once, replacing the selection if there is one. Nothing for "".
    void insertAtCaret(const QString &text);
    // Places the caret after the last character, without a selection.
    void moveCaretToEnd();

    // The shown text (what the box holds, not what waits for the next update): soft breaks
    // left out, line breaks (line separators too) as "\n".
    QString text() const;
    // The same for document positions from..to.
    QString textBetween(int from, int to) const;
    // The shown text as a file keeps it: UTF-8, every line break CR LF.
    QByteArray textForFile() const;

    // The box's menu: the standard one of read-only text (Copy, Select All), then "Clear" and
    // "Save As...". The caller owns it.
    QMenu *createContextMenu();

signals:
    // The box was emptied (Clear, entering the view).
    void emptied();
    // "Save As..." was chosen: the window asks where and writes textForFile().
    void saveAsRequested();

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    static bool isSoftBreak(const QTextBlock &block);
    // Drops text from the top once the box holds well over KeptChars.
    void dropOldText();

    bool m_inserting = false;
    int m_afterTrailingCr = -1; // position after a break made by a CR that ended an insertion
    QString m_pending;          // received, waiting for the next display update
    QTimer m_updateTimer;
    bool m_dropped = false; // older text was dropped since the box was last empty
};
