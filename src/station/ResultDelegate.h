#pragma once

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
};
