#include "devicetest/ReceiveTextBox.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace {

constexpr int SoftBreakProperty = QTextFormat::UserProperty + 0x4710;
// A run that never offers a blank is cut here anyway.
constexpr int HardLimit = ReceiveTextBox::BlockChars + 256;
// Document positions that hold KeptChars characters: soft breaks are positions that the text
// leaves out, at most one per BlockChars.
constexpr int KeptPositions =
    ReceiveTextBox::KeptChars + ReceiveTextBox::KeptChars / ReceiveTextBox::BlockChars + 1;
// Old text goes in pieces at least this large, so that dropping it is rare.
constexpr int DropChars = 64 * 1024;

bool isLineBreak(QChar ch)
{
    return ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QChar::ParagraphSeparator;
}

} // namespace

ReceiveTextBox::ReceiveTextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    // Read-only text that grows for hours: no undo history to keep.
    document()->setUndoRedoEnabled(false);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (m_inserting)
            return;
        m_afterTrailingCr = -1;
        if (document()->isEmpty()) {
            // Emptied (Clear, entering the view): what was received before goes as well.
            m_pending.clear();
            m_updateTimer.stop();
            if (m_dropped) {
                m_dropped = false;
                setToolTip({});
            }
            emit emptied();
        }
    });
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setTimerType(Qt::PreciseTimer); // a coarse one may fire early
    m_updateTimer.setInterval((1000 + UpdatesPerSecond - 1) / UpdatesPerSecond);
    connect(&m_updateTimer, &QTimer::timeout, this, &ReceiveTextBox::updateNow);
}

void ReceiveTextBox::showReceived(const QString &text)
{
    if (text.isEmpty()) {
        if (m_pending.isEmpty())
            moveCaretToEnd();
        return;
    }
    // Layout and painting cost per update, not per character: one update for all the reads
    // of an interval.
    m_pending.append(text);
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void ReceiveTextBox::updateNow()
{
    m_updateTimer.stop();
    const QString text = std::exchange(m_pending, QString());
    insertAtCaret(text);
    moveCaretToEnd();
}

bool ReceiveTextBox::isSoftBreak(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(SoftBreakProperty);
}

void ReceiveTextBox::insertAtCaret(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextBlockFormat hardFormat;
    QTextBlockFormat softFormat;
    softFormat.setProperty(SoftBreakProperty, true);

    QTextCursor cursor = textCursor();
    m_inserting = true;
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();

    const qsizetype n = text.size();
    qsizetype i = 0;
    if (m_afterTrailingCr == cursor.position() && text.at(0) == QLatin1Char('\n'))
        i = 1; // the LF of a CR LF whose CR ended the previous insertion
    m_afterTrailingCr = -1;

    int run = cursor.positionInBlock();
    bool afterBlank = false;
    bool trailingCr = false;
    QString segment; // what goes into the current block, line breaks as line separators
    segment.reserve(qMin(n, qsizetype(HardLimit)));
    const auto flush = [&] {
        if (!segment.isEmpty())
            cursor.insertText(segment);
        segment.clear();
    };
    for (; i < n; ++i) {
        const QChar ch = text.at(i);
        if (isLineBreak(ch)) {
            // Short lines share a block, so the block count follows the characters, not
            // the lines; a full block ends with a real paragraph break.
            if (run >= LineBlockChars) {
                flush();
                cursor.insertBlock(hardFormat);
                run = 0;
            } else {
                segment.append(QChar::LineSeparator);
                ++run;
            }
            afterBlank = false;
            if (ch == QLatin1Char('\r')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                else if (i + 1 == n)
                    trailingCr = true;
            }
            continue;
        }
        if (run >= BlockChars && (afterBlank || run >= HardLimit) && !ch.isLowSurrogate()) {
            flush();
            cursor.insertBlock(softFormat);
            run = 0;
        }
        segment.append(ch);
        ++run;
        afterBlank = ch == QLatin1Char(' ');
    }
    flush();
    cursor.endEditBlock();
    dropOldText();
    // The cursor has followed the text that went from the top.
    if (trailingCr)
        m_afterTrailingCr = cursor.position();
    m_inserting = false;
}

void ReceiveTextBox::dropOldText()
{
    QTextDocument *doc = document();
    const int length = doc->characterCount() - 1;
    if (length <= KeptPositions + DropChars)
        return;
    // The text from here on stays; the cut goes at the last line start before it, else (a line
    // that long) at the soft break that begins its block, after a blank.
    const int limit = length - KeptPositions;
    const QTextBlock atLimit = doc->findBlock(limit);
    int cut = atLimit.position();
    for (QTextBlock b = atLimit; b.isValid(); b = b.previous()) {
        const qsizetype within = b == atLimit ? limit - b.position() : b.length();
        const qsizetype separator =
            QStringView(b.text()).left(within).lastIndexOf(QChar::LineSeparator);
        if (separator >= 0) {
            cut = b.position() + int(separator) + 1;
            break;
        }
        if (!isSoftBreak(b) && b.position() > 0) {
            cut = b.position();
            break;
        }
    }
    if (cut <= 0)
        return;
    QTextCursor top(doc);
    top.setPosition(cut, QTextCursor::KeepAnchor);
    top.removeSelectedText();
    if (!m_dropped) {
        m_dropped = true;
        setToolTip(tr("Older text was dropped: the display keeps at least the last 1,000,000 "
                      "characters."));
    }
}

void ReceiveTextBox::moveCaretToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

QString ReceiveTextBox::textBetween(int from, int to) const
{
    QString out;
    const QTextDocument *doc = document();
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        const int end = start + block.length() - 1; // before the block's separator
        // The separator in front of this block lies within from..to.
        if (start > from && !isSoftBreak(block))
            out.append(QLatin1Char('\n'));
        const int s = qMax(from, start);
        const int e = qMin(to, end);
        if (e > s)
            out.append(QStringView(block.text()).mid(s - start, e - s));
    }
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

QString ReceiveTextBox::text() const
{
    return textBetween(0, document()->characterCount() - 1);
}

QMimeData *ReceiveTextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

QByteArray ReceiveTextBox::textForFile() const
{
    QString out = text();
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return out.toUtf8();
}

QMenu *ReceiveTextBox::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    QAction *clearAction = menu->addAction(tr("Clear"), this, &QPlainTextEdit::clear);
    clearAction->setObjectName(QStringLiteral("edit-clear"));
    clearAction->setEnabled(!document()->isEmpty());
    QAction *saveAction = menu->addAction(tr("Save As..."), this, &ReceiveTextBox::saveAsRequested);
    saveAction->setObjectName(QStringLiteral("file-save-as"));
    return menu;
}

void ReceiveTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
