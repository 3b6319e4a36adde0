#include "station/ResultDelegate.h"

#include "station/ReadersModel.h"

#include <QPainter>

// Drawn flat, with plain fills and no antialiasing: up to 64 bars move several times a second,
// and the style's rounded, shaded bar cost most of the window's painting.
void ResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const auto state = ReadersModel::State(index.data(ReadersModel::StateRole).toInt());
    if (index.column() != ReadersModel::ResultColumn || state != ReadersModel::State::Running) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int percent = std::clamp(index.data(ReadersModel::ProgressRole).toInt(), 0, 100);
    const QString text = index.data(ReadersModel::PhaseRole).toString();
    const QPalette &palette = option.palette;
    const QRect frame = option.rect.adjusted(2, 2, -3, -3);
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    QRect done = inside;
    done.setWidth(inside.width() * percent / 100);
    if (option.direction == Qt::RightToLeft)
        done.moveRight(inside.right());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(inside, palette.base());
    painter->fillRect(done, doneColour(palette));
    const QBrush edge = palette.mid();
    painter->fillRect(frame.left(), frame.top(), frame.width(), 1, edge);
    painter->fillRect(frame.left(), frame.bottom(), frame.width(), 1, edge);
    painter->fillRect(frame.left(), frame.top(), 1, frame.height(), edge);
    painter->fillRect(frame.right(), frame.top(), 1, frame.height(), edge);

    // One colour of text over both parts: the part done is a tint of the highlight.
    const QStaticText &words = laidOut(text, option.font);
    const QSizeF size = words.size();
    if (size.width() > inside.width())
        painter->setClipRect(inside, Qt::IntersectClip);
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawStaticText(QPointF(inside.left() + (inside.width() - size.width()) / 2,
                                    inside.top() + (inside.height() - size.height()) / 2),
                            words);
    painter->restore();
}

// Half way between the highlight and the cell's base, so that the text stays readable on it
// under a light palette and a dark one.
QColor ResultDelegate::doneColour(const QPalette &palette)
{
    const QColor high = palette.color(QPalette::Highlight);
    const QColor base = palette.color(QPalette::Base);
    return QColor((high.red() + base.red()) / 2, (high.green() + base.green()) / 2,
                  (high.blue() + base.blue()) / 2);
}

// The phases are a handful of texts: each is laid out once, not at every repaint.
const QStaticText &ResultDelegate::laidOut(const QString &text, const QFont &font) const
{
    if (font != m_font || m_texts.size() > MaxTexts) {
        m_texts.clear();
        m_font = font;
    }
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        QStaticText words(text);
        words.setTextFormat(Qt::PlainText);
        words.prepare(QTransform(), font);
        it = m_texts.insert(text, words);
    }
    return *it;
}
