#pragma once

#include "engine/SerialLink.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

// A serial device to try: its COM name where it has one ("COM3", else empty) and its path.
struct Target
{
    QString port;
    QString device;
    bool operator==(const Target &) const = default;
};

struct JobResult
{
    enum class Status
    {
        Found,        // find: the reader answered
        NotFound,     // no attempt was answered
        Ok,           // write: acknowledged and answering at the new rate
        NoAck,        // write: no AA
        NotConfirmed, // write: AA, but no answer at the new rate
        SerialError,  // the device could not be used, or went away
        Cancelled,
    };
    Status status = Status::NotFound;
    Target target;     // where the reader is (the last device tried when none answered)
    int fromCode = -1; // baud code the reader answered at
    int toCode = -1;   // baud code the command gave it
    QString answer;    // its identification answer from the third character on
    QString message;   // why, for anything but Found and Ok
    qint64 elapsedMs = 0;
    int attempts = 0; // identification requests made during the search
};

// Drives readers through the protocol as a state machine on the event loop: the search's
// attempts (in the utility's order: every target at a rate, then the next rate; close, pause,
// open, request, wait for the marker), then, with a command, the write: the bytes, the
// acknowledgement, reopening at the rate the command carries and the identification there.
// Never blocks and never polls; every wait is a timer or a signal. One job per reader makes
// many readers at once the same code.
class ReaderJob : public QObject
{
    Q_OBJECT
public:
    enum class Phase
    {
        Idle,
        Searching,
        Writing,
        AwaitingAck,
        Confirming,
        Done,
        Failed,
    };

    struct Options
    {
        QList<Target> targets;
        QList<int> rates;                  // baud codes, in the order to try
        bool giveUpUnavailable = false;    // drop a target that is absent, busy or denied
        bool named = false;                // the user named the targets (an absent one is a fault)
        std::optional<QByteArray> command; // write these 34 bytes once found
        int retries = 0;                   // searches and writes again after a failed write
    };

    explicit ReaderJob(const Options &options, QObject *parent = nullptr);
    ~ReaderJob() override;

    void start();
    // Stops at once; the ports close.
    void cancel();

    Phase phase() const { return m_phase; }
    bool isFinished() const { return m_phase == Phase::Done || m_phase == Phase::Failed; }
    const JobResult &result() const { return m_result; }
    const Options &options() const { return m_options; }
    // The baud code of the attempt running now (searching) or of the phase's rate.
    int currentRate() const { return m_rate; }
    Target currentTarget() const;
    qint64 elapsedMs() const;
    // The link left open at the reader's rate after a successful find; null otherwise.
    SerialLink *foundLink() const;
    // A short account of the phase for a progress display ("searching at 1200 baud").
    QString phaseText() const;

    // The rate codes of the utility's search order.
    static QList<int> searchRates();

signals:
    void attemptStarted(const Target &target, int rateCode, int attempt, int total);
    void phaseChanged(ReaderJob::Phase phase);
    void traffic(const Target &target, qint32 baud, bool sent, const QByteArray &bytes);
    void finished();

private:
    enum class Step
    {
        None,
        Pause,
        Reply,
        Ack,
        ConfirmPause,
        ConfirmReply,
    };
    struct Attempt
    {
        int target;
        int rate;
    };

    void beginSearch();
    void nextAttempt();
    void onTimer();
    void openAndAsk();
    void onReceived(int target, const QByteArray &bytes);
    void onLost(int target, const QString &why);
    void found();
    void startWrite();
    void reopenAndConfirm();
    void finish(JobResult::Status status, const QString &message = {});
    void failWrite(JobResult::Status status, const QString &message);
    void setPhase(Phase phase);
    void closeAll();
    QString searchFailure() const;

    Options m_options;
    QList<SerialLink *> m_links;
    QList<Attempt> m_attempts;
    QList<QString> m_reasons; // per target: why it could not be opened (empty: it opened)
    QList<bool> m_opened;     // per target: opened at least once
    QList<bool> m_dropped;
    int m_next = 0;
    int m_current = -1; // target of the exchange running now
    int m_rate = -1;
    int m_retriesLeft = 0;
    Step m_step = Step::None;
    Phase m_phase = Phase::Idle;
    QByteArray m_input;
    QTimer m_timer;
    QElapsedTimer m_clock;
    JobResult m_result;
};
