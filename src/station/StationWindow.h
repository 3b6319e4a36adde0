#pragma once

#include "station/ChartBins.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QTableView;
class ReadersModel;
class RecordReader;
class RecordTab;
class StationChart;
class UpdateThrottle;

// The station's one window. It shows what the station does and asks for what the operator
// chooses; the station itself (devices, jobs, the record) is driven from outside through the
// setters below and answers the signals.
class StationWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit StationWindow(QWidget *parent = nullptr);
    ~StationWindow() override;

    // The setting file chosen: its name and its settings in words.
    void setSettingFile(const QString &name, const QString &words);
    // A file refused (not a setting file, unreadable): the message is shown, the file chosen
    // before stays.
    void refuseSettingFile(const QString &name, const QString &message);
    QString settingFileName() const { return m_fileName; }

    // The ports to watch: COMn in ports checks its box, --all checks every box.
    void setPorts(const QStringList &ports, bool all);
    // "COM1", ...: the boxes checked whose number does not lead to a built-in port now.
    QStringList chosenComPorts() const;
    // The ports given that are no COM number (a device path), watched as given.
    QStringList otherPorts() const { return m_extraPorts; }
    void setAdapters(bool watched);
    bool adaptersChosen() const;

    void setBatch(const QString &batch);
    QString batch() const;
    void setOperatorName(const QString &name);
    QString operatorName() const;

    // Whether the station runs (Start became Stop) and whether jobs are still going (also after
    // Stop, while the jobs that have sent their settings finish).
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    void setJobsRunning(bool running);
    bool jobsRunning() const { return m_jobsRunning; }
    // Set by Yes to the close question (or stopAndQuit): the window closes once the jobs end.
    bool quitWhenStopped() const { return m_quitWhenStopped; }

    // The table "Readers", by each device's node.
    void showDevice(const QString &node, const QString &port, const QString &device);
    void showReader(const QString &node, const QString &reader);
    void showPhase(const QString &node, const QString &phase, int percent = -1);
    void showProgress(const QString &node, int percent); // the phase as it was
    void showResult(const QString &node, const QString &status, const QString &message, bool ok);
    void showStopped(const QString &node);
    void deviceRemoved(const QString &node);

    void setCounters(int configured, int failed, double perHour);
    QString countersText() const;
    void setChartBins(const QList<ChartBin> &bins);
    // Where the Record tab's rows and the chart's counts are read (not owned): the chart counts
    // chartStation's rows, or every station's when it is empty. Read at once, then again after
    // recordChanged().
    void setRecord(RecordReader *reader, const QString &chartStation);

    ReadersModel *readers() const { return m_readers; }
    RecordTab *recordTab() const { return m_record; }
    StationChart *chart() const { return m_chart; }
    UpdateThrottle *throttle() const { return m_throttle; }

public slots:
    // Start or Stop, as the button (and F5) does.
    void toggleRunning();
    // Asks for a setting file (Ctrl+O), through the prompts.
    void openFile();
    // Stops and closes once the jobs have ended, without asking (Ctrl+C, SIGTERM).
    void stopAndQuit();
    // A row was recorded: the tab and the chart read the record again, once a second at most.
    void recordChanged();

signals:
    void settingFileChosen(const QString &path);
    void startRequested();
    void stopRequested();
    void portsChanged();
    void batchChanged(const QString &batch);
    void operatorChanged(const QString &name);
    void failureSignalled(const QString &node); // the bell rang for it

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeStationTab();
    void retranslate();
    void updateControls();
    void fitMinimumSize();
    void fitFixedColumns();
    void fitTextColumns();
    void widenTextColumns(const QList<int> &rows);
    void flush();
    void saveGeometry();
    void readRecord();
    void chartReadNext();
    void restoreGeometry();

    ReadersModel *m_readers;
    UpdateThrottle *m_throttle;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_fileLabel = nullptr;
    QLabel *m_fileShown = nullptr;
    QPushButton *m_open = nullptr;
    QPlainTextEdit *m_words = nullptr;
    QLabel *m_portsLabel = nullptr;
    QList<QCheckBox *> m_comBoxes;
    QCheckBox *m_adapters = nullptr;
    QLabel *m_otherPorts = nullptr;
    QLabel *m_batchLabel = nullptr;
    QLineEdit *m_batch = nullptr;
    QLabel *m_operatorLabel = nullptr;
    QLineEdit *m_operator = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_readersLabel = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_counters = nullptr;
    StationChart *m_chart = nullptr;
    RecordTab *m_record = nullptr;
    QAction *m_startAction = nullptr;
    QAction *m_openAction = nullptr;

    QString m_fileName;
    QStringList m_extraPorts;
    bool m_running = false;
    bool m_jobsRunning = false;
    bool m_quitWhenStopped = false;
    bool m_closing = false;
    int m_configured = 0;
    int m_failed = 0;
    double m_perHour = 0;
    bool m_countersWaiting = false;
    qsizetype m_countersMeasured = 0; // the longest counters text measured against the width
    QList<ChartBin> m_bins;
    bool m_binsWaiting = false;
    RecordReader *m_reader = nullptr;
    QString m_chartStation;
    QTimer *m_recordTimer;
    QTimer *m_chartTimer;          // the next read of the chart without a row of this station's
    bool m_recordTabStale = false; // the record changed while its tab was hidden
};
