#pragma once

#include "station/ChartBins.h"

#include <QList>
#include <QWidget>

// Readers configured and failed per 10 minutes over the last 8 hours: a bar per bin, the
// failed part stacked on top and hatched, so that colour is not the only sign.
class StationChart : public QWidget
{
    Q_OBJECT

public:
    explicit StationChart(QWidget *parent = nullptr);

    void setBins(const QList<ChartBin> &bins);
    const QList<ChartBin> &bins() const { return m_bins; }
    // "Last 8 hours: 12 configured, 1 failed", also what a screen reader reads.
    QString summary() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<ChartBin> m_bins;
};
