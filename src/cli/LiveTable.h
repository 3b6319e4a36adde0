#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class ReaderJob;

// A table on the terminal's standard error, one row per port with its phase and time,
// redrawn in place (rows are overwritten, never cleared first, so nothing flickers).
class LiveTable : public QObject
{
    Q_OBJECT
public:
    explicit LiveTable(const QList<ReaderJob *> &jobs, QObject *parent = nullptr);
    ~LiveTable() override;

    void start();
    // Takes the table away once every port has finished (their result lines tell the rest);
    // leaves the last states on the screen when the run was cut short.
    void stop();
    // Takes the table off the screen so that a result line can be printed; the next redraw
    // puts it back below that line.
    void finishRow(ReaderJob *job);
    // Puts the table back at once (after the result line).
    void refresh();
    // The rows as text, for the redraw and for tests.
    QStringList rows() const;

private:
    void redraw();
    void erase();

    QList<ReaderJob *> m_jobs;
    QTimer m_timer;
    int m_drawn = 0; // rows on the screen now
};
