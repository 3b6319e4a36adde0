#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// The Result cell of a running job: a progress bar with the phase in words on it. Every other
// cell is drawn as usual.
class ResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    static constexpr qsizetype MaxTexts = 64;
    static QColor doneColour(const QPalette &palette);
    const QStaticText &laidOut(const QString &text, const QFont &font) const;

    mutable QFont m_font;
    mutable QHash<QString, QStaticText> m_texts;
};
