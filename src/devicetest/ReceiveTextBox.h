#pragma once

#include <QPlainTextEdit>

// The receive display: a plain text box whose insertion at the caret costs the same whether it
// holds a kilobyte or many megabytes, also when everything is one line (hex mode). A text
// block is laid out as a whole on every change, so long lines are held as blocks of about
// BlockChars characters joined by soft breaks; the word wrap shows them as one flowing line.
// text() and copying give the text without the soft breaks. CR, LF and CR LF each make one
// line break, also when a CR LF is split between two insertions.
class ReceiveTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int BlockChars = 1024;

    explicit ReceiveTextBox(QWidget *parent = nullptr);

    // Puts text at the caret, replacing the selection if there is one. Nothing for "".
    void insertAtCaret(const QString &text);
    // Places the caret after the last character, without a selection.
    void moveCaretToEnd();

    // The shown text: soft breaks left out, line breaks as "\n".
    QString text() const;
    // The same for document positions from..to.
    QString textBetween(int from, int to) const;

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    static bool isSoftBreak(const QTextBlock &block);

    bool m_inserting = false;
    int m_afterTrailingCr = -1; // position after a break made by a CR that ended an insertion
};
