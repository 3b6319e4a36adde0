#pragma once

#include "engine/SerialLink.h"
#include "serial/ComPortMap.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

struct JobResult
{
    enum class Status
    {
        Found,        // find: the reader answered
        NotFound,     // no attempt was answered
        Ok,           // write: answering as before at the new rate (acknowledged, or not)
        NoAck,        // write: no AA, and nothing at a new rate shows the settings were taken
        NotConfirmed, // write: AA, but not the same answer at the new rate
        SerialError,  // the device could not be used, or went away
        Cancelled,
    };
    Status status = Status::NotFound;
    Target target;     // where the reader is (the last device tried when none answered)
    int fromCode = -1; // baud code the reader answered at
    int toCode = -1;   // baud code the command gave it
    QString answer;    // its whole identification answer, trimmed
    QString message;   // why, for anything but Found and Ok; for Ok, how it was confirmed
    qint64 elapsedMs = 0;
    int searchAttempts = 0; // of the search's order, up to the one answered (all when none was)
    int attempts = 0;       // searches (each with its write), 1 + the retries used
    bool named = false;     // the user named the device: no reader there is its failure
};

// Drives readers through the protocol as a state machine on the event loop. The search: every
// target at once, each through the rates (close, open, a pause that watches the line, request,
// the answer, the request again and the same answer, a watch as long as that took);
// the reader taken is the one the utility's order (every target at a rate, then the next rate)
// reaches first, as soon as every attempt before it in that order has ended. A device that
// sends without being asked (in the pause, after its answers, or while it waits to be taken)
// is not a reader at that rate. Then, with a command, the write: the bytes, the
// acknowledgement (the first byte after them), reopening at the rate the command carries and
// the same identification answer there; without an AA, asked again there until LateAckMs and
// once at the old rate, where a reader that took the settings no longer answers. Never blocks and
// never polls; every wait is a timer or a signal. One job per reader makes many readers at once the
// same code.
class ReaderJob : public QObject
{
    Q_OBJECT
public:
    // The job's one state. The search's attempts run per target (see Port); the rest is here.
    //
    //   Idle         start                                   -> Searching
    //   Searching    the reader first in the order answered:
    //                  no command                            -> Done (found)
    //                  the command handed to the link        -> AwaitingAck
    //                  the link refused the command          -> write failed
    //                every attempt ended without an answer   -> Failed, or the outcome of an
    //                                                           earlier try that reached it
    //   AwaitingAck  AA, or no AA with a new rate to ask at  -> ConfirmPause (reopened there)
    //                  (it does not open there)              -> write failed
    //                no AA, the rate stays: a late AA        -> ConfirmPause
    //                  none until LateAckMs                  -> write failed
    //   ConfirmPause the pause after opening, request sent   -> Confirming
    //   Confirming   the answer heard before, acknowledged   -> Done (ok)
    //                  not acknowledged                      -> ConfirmPause at the old rate
    //                nothing yet, before LateAckMs (no AA)   -> Confirming (asked again)
    //                another answer, or none in time         -> write failed
    //                at the old rate: no answer              -> Done (ok)
    //                  the answer                            -> write failed (not confirmed)
    //   AwaitingAck, ConfirmPause, Confirming: the device lost -> write failed
    //   write failed: a retry left                           -> Searching; else -> Failed
    //   any but Done and Failed: cancel()                    -> Failed (cancelled)
    enum class Phase
    {
        Idle,
        Searching,
        AwaitingAck,
        ConfirmPause,
        Confirming,
        Done,
        Failed,
    };

    struct Options
    {
        QList<Target> targets;
        QList<int> rates;                  // baud codes, in the order to try (with a command,
                                           // see writeOrder)
        bool giveUpUnavailable = false;    // drop a target that is absent, busy or denied
        bool named = false;                // the user named the targets (an absent one is a fault)
        std::optional<QByteArray> command; // write these 34 bytes once found
        int retries = 0;                   // searches and writes again after a failed write
    };

    // After two answers that differ, this long a watch sees any stream of 10 lines a second.
    static constexpr int StreamWatchMs = 150;
    // Without an AA: until this long after the command a late AA counts, and the reader is
    // asked again at its new rate every ReaskMs.
    static constexpr int LateAckMs = 1500;
    static constexpr int ReaskMs = 150;

    explicit ReaderJob(const Options &options, QObject *parent = nullptr);
    ~ReaderJob() override;

    void start();
    // Stops at once; the ports close.
    void cancel();

    Phase phase() const { return m_phase; }
    bool isFinished() const { return m_phase == Phase::Done || m_phase == Phase::Failed; }
    // The settings have gone to the reader and the job is still on them: whether it took them
    // is not known yet.
    bool settingsSent() const
    {
        return m_phase == Phase::AwaitingAck || m_phase == Phase::ConfirmPause ||
               m_phase == Phase::Confirming;
    }
    const JobResult &result() const { return m_result; }
    const Options &options() const { return m_options; }
    // The baud code of the attempt started last (searching) or of the phase's rate.
    int currentRate() const { return m_rate; }
    Target currentTarget() const;
    qint64 elapsedMs() const;
    // The link left open at the reader's rate after a successful find; null otherwise.
    SerialLink *foundLink() const;
    // A short account of the phase for a progress display ("searching at 1200 baud").
    QString phaseText() const;

    // The rates a write tries, of those given: 9600 first (a new reader), then the rate the
    // command gives (one written before with it), then the rest in their order.
    static QList<int> writeOrder(const QList<int> &rates, const QByteArray &command);

signals:
    void attemptStarted(const Target &target, int rateCode, int attempt, int total);
    void phaseChanged(ReaderJob::Phase phase);
    // Why the job judged a device as it did, for the verbose log ("sends unasked (...): not a
    // reader").
    void note(const Target &target, qint32 baud, const QString &text);
    void traffic(const Target &target, qint32 baud, bool sent, const QByteArray &bytes);
    void finished();

private:
    // An identification answer on its way in: complete at a line end after the marker, or
    // once the line has been quiet for a moment after it, or at the time limit.
    struct Answer
    {
        QByteArray input;
        QDeadlineTimer deadline;
        bool settling = false; // the marker came; the timer now waits for quiet
    };
    // One target: where it is, its link, and its part of the search.
    struct Port
    {
        Target target;
        SerialLink *link = nullptr;
        QTimer timer;
        enum class Step
        {
            None,
            Pause,    // open at the attempt's rate, watching the line before the request
            Reply,    // the request went out; waiting for the answer
            Again,    // answered; asked again, waiting for the same answer
            Quiet,    // answered twice; watching that nothing more comes
            Answered, // a reader at this rate, waiting to be taken, still watched
        } step = Step::None;
        Answer answer;
        QByteArray first;        // the first answer
        QElapsedTimer asked;     // since the second request
        bool openFailed = false; // this attempt's open failed: the pause only
        bool cut = false;        // stopped because another was ahead in the order
        int rate = -1;           // index in the rates of the attempt running (or answered)
        int started = 0;         // attempts started in this search
        bool done = true;
        bool answered = false;
        bool opened = false;  // opened at least once in this search
        bool dropped = false; // absent, busy or denied, and the job gives up on such
        QList<int> silent;    // rate codes at which it opened and nothing answered
        QList<int> unasked;   // rate codes at which it sent without being asked
        QString reason;       // why it could not be used when it last could not
        QString heard;        // the answer, trimmed
    };
    static constexpr int QuietMs = 40; // a line this quiet after the marker: the answer is whole

    void beginSearch();
    void startAttempt(int t);
    void endAttempt(int t);
    void onPortTimer(int t);
    void ask(int t);
    // Ends the attempt when what came is too short to be an answer.
    bool answerMissing(int t);
    void firstAnswer(int t);
    void secondAnswer(int t);
    void unasked(int t, const QByteArray &bytes, qint64 count);
    void revoke(int t);
    void askToConfirm();
    bool lateAck(QByteArray &bytes);
    void onReceived(int t, const QByteArray &bytes);
    void onLost(int t, const QString &why);
    void settle();
    int orderOf(int t, int rateIndex) const;
    void found(int t);
    void startWrite();
    void ackMissing(const QString &why);
    void reopenAndConfirm();
    void confirmed(const QByteArray &input);
    void wentAway();
    void onTimer();
    void finish(JobResult::Status status, const QString &message = {});
    void failWrite(JobResult::Status status, const QString &message);
    void setPhase(Phase phase);
    void closeAll();
    QString searchFailure() const;
    bool take(Answer &answer, const QByteArray &bytes, QTimer &timer, qint32 baud) const;

    Options m_options;
    std::vector<std::unique_ptr<Port>> m_ports;
    int m_current = -1; // the reader taken (writing, confirming, found)
    int m_latest = -1;  // target of the attempt started last
    int m_rate = -1;
    int m_retriesLeft = 0;
    bool m_acked = false;
    bool m_late = false;        // no AA in time: listening for a late one, asking again
    qint64 m_lateAckMs = -1;    // when a late AA came, after the command
    bool m_checkingOld = false; // asking at the old rate whether it still answers there
    QElapsedTimer m_sentAt;     // the command
    QString m_ackMissing;       // why there was no acknowledgement
    Phase m_phase = Phase::Idle;
    Answer m_answer; // the confirmation's
    QByteArray m_ackInput;
    QTimer m_timer;
    QElapsedTimer m_clock;
    JobResult m_result;
    std::optional<JobResult> m_reached; // the failure of a try that reached the reader
};
