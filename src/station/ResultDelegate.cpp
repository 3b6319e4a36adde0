#include "station/ResultDelegate.h"

#include "station/ReadersModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

void ResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const auto state = ReadersModel::State(index.data(ReadersModel::StateRole).toInt());
    if (index.column() != ReadersModel::ResultColumn || state != ReadersModel::State::Running) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int percent = index.data(ReadersModel::ProgressRole).toInt();
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.state = option.state | QStyle::State_Horizontal;
    bar.direction = option.direction;
    bar.fontMetrics = option.fontMetrics;
    bar.palette = option.palette;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = percent < 0 ? 0 : percent;
    bar.text = index.data(ReadersModel::PhaseRole).toString();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}
