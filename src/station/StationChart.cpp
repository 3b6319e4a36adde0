/*
 * Draws a stacked bar for each bin of the chart, with the totals in words above and the time span
 * below. setBins() stores the bins, renews the tooltip and accessible description from summary(),
 * and schedules a repaint; paintEvent() then works out the scale afresh from the stored bins.
 */
#include "station/StationChart.h"

#include <QEvent>
#include <QPainter>

namespace {
const QColor OkColour(0x2e, 0x9d, 0x3a);
const QColor FailedColour(0xd0, 0x30, 0x30);
} // namespace

StationChart::StationChart(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Readers per 10 minutes"));
    setBins({});
}

void StationChart::setBins(const QList<ChartBin> &bins)
{
    // Equal bins cost no repaint. An empty list still passes while m_bins is empty, which the
    // constructor needs to set the first tooltip and description.
    if (bins == m_bins && !m_bins.isEmpty())
        return;
    m_bins = bins;
    const QString text = summary();
    setToolTip(text);
    setAccessibleDescription(text);
    update();
}

QString StationChart::summary() const
{
    int configured = 0;
    int failed = 0;
    for (const ChartBin &bin : m_bins) {
        configured += bin.configured;
        failed += bin.failed;
    }
    return tr("Last 8 hours: %1 configured, %2 failed").arg(configured).arg(failed);
}

QSize StationChart::sizeHint() const
{
    return {ChartBins::Count * 8, 6 * fontMetrics().height()};
}

QSize StationChart::minimumSizeHint() const
{
    return {ChartBins::Count * 3, 4 * fontMetrics().height()};
}

void StationChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(tr("Readers per 10 minutes"));
        setBins(m_bins);
    }
    QWidget::changeEvent(event);
}

void StationChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QRect area = rect().adjusted(2, metrics.height() + 4, -2, -metrics.height() - 2);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignTop, summary());
    // The hours along the bottom: "-8 h" at the left, "now" at the right.
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignBottom, tr("-8 h"));
    painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignBottom, tr("now"));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    // Without bins, or with too little height, the texts and base line stand alone; this also
    // keeps the count divided by below from being 0.
    if (m_bins.isEmpty() || area.height() < 4)
        return;
    int most = 1;
    for (const ChartBin &bin : m_bins)
        most = qMax(most, bin.configured + bin.failed);
    const qreal step = qreal(area.width()) / m_bins.size();
    // The busiest bin fills the height. With an area 101 pixels high and at most 8 configured plus
    // 2 failed, a reader is 100 / 10 = 10 pixels, so that bar is 80 plus 20. Starting most at 1
    // avoids a division by zero when all bins are 0.
    const qreal unit = qreal(area.height() - 1) / most;
    for (qsizetype i = 0; i < m_bins.size(); ++i) {
        const ChartBin &bin = m_bins.at(i);
        const qreal left = area.left() + i * step + 1;
        // Leaves a gap of 2 pixels between bars, but keeps a bar at least 1 pixel wide in a narrow
        // window.
        const qreal width = qMax<qreal>(1, step - 2);
        const qreal okHeight = bin.configured * unit;
        const qreal failedHeight = bin.failed * unit;
        const qreal bottom = area.bottom();
        painter.fillRect(QRectF(left, bottom - okHeight, width, okHeight), OkColour);
        const QRectF failedRect(left, bottom - okHeight - failedHeight, width, failedHeight);
        painter.fillRect(failedRect, FailedColour);
        // The pattern paints only its white lines, so the red filled before shows between them.
        painter.fillRect(failedRect, QBrush(Qt::white, Qt::BDiagPattern));
    }
}
