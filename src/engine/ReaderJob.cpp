#include "engine/ReaderJob.h"

#include "reader/Protocol.h"
#include "reader/SearchOrder.h"
#include "serial/DeviceWatch.h"

#include <QStringList>

#include <algorithm>

namespace {

// The search and the confirmation share this question, its pause and its time limit, so the answer
// after a write can be compared with the one before it.
const Protocol::Identification &Id = Protocol::SearchIdentification;

qint32 rateValue(int code)
{
    return Protocol::rateText(code).toInt();
}

// How long the line takes for count bytes at baud (start, 8 data, stop bit), rounded up.
int lineTimeMs(qsizetype count, qint32 baud)
{
    // Adding baud - 1 before the division rounds up: 3 bytes at 9600 baud give (30000 + 9599) /
    // 9600 = 4 ms, not 3. A baud of 0 gives no time instead of a division by zero.
    return baud > 0 ? int((count * 10 * 1000 + baud - 1) / baud) : 0;
}

// An answer as a message shows it: control and other bytes as \xHH.
QString shown(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\')
            out += c;
        else
            out += QStringLiteral("\\x") +
                   QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
    }
    return out + QLatin1Char('"');
}

// Bytes that came unasked as the log shows them: the first of them, or their count when the
// line still held them unread.
QString sample(const QByteArray &bytes, qint64 count)
{
    constexpr qsizetype Shown = 32;
    if (bytes.isEmpty())
        return QStringLiteral("%1 bytes").arg(count);
    return shown(QString::fromLatin1(bytes.left(Shown))) +
           (bytes.size() > Shown ? QStringLiteral("\u2026") : QString());
}

} // namespace

ReaderJob::ReaderJob(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_retriesLeft(options.retries)
{
    if (m_options.command)
        m_options.rates = writeOrder(m_options.rates, *m_options.command);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReaderJob::onTimer);
    // The handlers keep the index i, not a pointer, so m_ports must keep its order and size for
    // the life of the job.
    for (int i = 0; i < m_options.targets.size(); ++i) {
        auto port = std::make_unique<Port>();
        port->target = m_options.targets[i];
        auto *link = new SerialLink(port->target.device, this);
        port->link = link;
        port->timer.setSingleShot(true);
        port->timer.setTimerType(Qt::PreciseTimer);
        connect(&port->timer, &QTimer::timeout, this, [this, i] { onPortTimer(i); });
        connect(link, &SerialLink::received, this,
                [this, i](const QByteArray &bytes) { onReceived(i, bytes); });
        connect(link, &SerialLink::lost, this, [this, i](const QString &why) { onLost(i, why); });
        connect(link, &SerialLink::traffic, this, [this, i, link](bool sent, const QByteArray &b) {
            emit traffic(m_ports[i]->target, link->baud(), sent, b);
        });
        m_ports.push_back(std::move(port));
    }
    m_result.named = m_options.named;
    if (!m_options.targets.isEmpty())
        m_result.target = m_options.targets.first();
}

ReaderJob::~ReaderJob()
{
    closeAll();
}

// Puts 9600 first, then the rate the command itself sets, then the rest as given, each code once.
// With 4800, 9600 and 19200 given and a command that sets 19200, the order is 9600, 19200, 4800. A
// rate missing from the given list is not added.
QList<int> ReaderJob::writeOrder(const QList<int> &rates, const QByteArray &command)
{
    const int fileCode =
        command.size() > Protocol::BaudCodeByte ? quint8(command.at(Protocol::BaudCodeByte)) : -1;
    QList<int> order;
    for (int code : {Protocol::rateCode(9600), fileCode})
        if (rates.contains(code) && !order.contains(code))
            order << code;
    for (int code : rates)
        if (!order.contains(code))
            order << code;
    return order;
}

void ReaderJob::start()
{
    m_clock.start();
    m_result.attempts = 0;
    beginSearch();
}

void ReaderJob::cancel()
{
    if (isFinished())
        return;
    closeAll();
    finish(JobResult::Status::Cancelled, QStringLiteral("interrupted"));
}

Target ReaderJob::currentTarget() const
{
    if (m_current >= 0)
        return m_ports[m_current]->target;
    return m_latest >= 0 ? m_ports[m_latest]->target : m_result.target;
}

qint64 ReaderJob::elapsedMs() const
{
    // A finished job reports the time stored by finish(), not a clock that runs on.
    return m_clock.isValid() ? (isFinished() ? m_result.elapsedMs : m_clock.elapsed()) : 0;
}

SerialLink *ReaderJob::foundLink() const
{
    if (m_result.status != JobResult::Status::Found || m_current < 0)
        return nullptr;
    SerialLink *link = m_ports[m_current]->link;
    return link->isOpen() ? link : nullptr;
}

QString ReaderJob::phaseText() const
{
    switch (m_phase) {
    case Phase::Idle:
        return QStringLiteral("waiting");
    case Phase::Searching:
        return QStringLiteral("searching at %1 baud").arg(Protocol::rateText(m_rate));
    case Phase::AwaitingAck:
        return QStringLiteral("waiting for the acknowledgement");
    case Phase::ConfirmPause:
    case Phase::Confirming:
        return QStringLiteral("confirming at %1 baud").arg(Protocol::rateText(m_rate));
    case Phase::Done:
        if (m_result.status == JobResult::Status::Found)
            return QStringLiteral("found at %1 baud").arg(Protocol::rateText(m_result.fromCode));
        return QStringLiteral("done, %1 -> %2 baud")
            .arg(Protocol::rateText(m_result.fromCode), Protocol::rateText(m_result.toCode));
    case Phase::Failed:
        break;
    }
    return QStringLiteral("failed: ") + m_result.message;
}

void ReaderJob::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(phase);
}

void ReaderJob::closeAll()
{
    m_timer.stop();
    for (const auto &port : m_ports) {
        port->timer.stop();
        port->step = Port::Step::None;
        port->link->close();
    }
}

// Numbers the attempts of all ports in one sequence: every port at the first rate, then every port
// at the second. With 2 ports, port 1 at rate index 2 is number 2 * 2 + 1 = 5. The lowest number
// wins, whichever port answers sooner.
int ReaderJob::orderOf(int t, int rateIndex) const
{
    return rateIndex * int(m_ports.size()) + t;
}

void ReaderJob::beginSearch()
{
    ++m_result.attempts;
    m_current = -1;
    m_result.fromCode = -1;
    m_result.toCode = -1;
    m_result.answer.clear();
    QStringList seen;
    for (int t = 0; t < int(m_ports.size()); ++t) {
        Port &p = *m_ports[t];
        p.timer.stop();
        p.link->close();
        p.step = Port::Step::None;
        p.answer = {};
        p.rate = -1;
        p.started = 0;
        p.done = false;
        p.answered = false;
        p.opened = false;
        p.dropped = false;
        p.cut = false;
        p.openFailed = false;
        p.first.clear();
        p.silent.clear();
        p.unasked.clear();
        p.reason.clear();
        p.heard.clear();
        // Two numbers for one device: the first answers wherever the second would, earlier in
        // the order, and both at once would only stand in each other's way.
        const QString id = DeviceIdentity::keyOf(m_ports[t]->target.device);
        const qsizetype same = id.isEmpty() ? -1 : seen.indexOf(id);
        seen << id;
        if (same >= 0) {
            p.dropped = true;
            p.reason = QStringLiteral("the same device as %1").arg(m_ports[same]->target.name());
        }
    }
    // The table shows the rate from the first redraw on.
    m_rate = m_options.rates.value(0, -1);
    setPhase(Phase::Searching);
    for (int t = 0; t < int(m_ports.size()) && m_phase == Phase::Searching; ++t)
        startAttempt(t);
    if (m_ports.empty())
        settle();
}

void ReaderJob::startAttempt(int t)
{
    Port &p = *m_ports[t];
    int best = -1;
    for (int u = 0; u < int(m_ports.size()); ++u)
        if (m_ports[u]->answered && (best < 0 || orderOf(u, m_ports[u]->rate) < best))
            best = orderOf(u, m_ports[u]->rate);
    if (p.dropped || p.started >= m_options.rates.size() ||
        (best >= 0 && orderOf(t, p.started) > best)) {
        p.done = true;
        p.step = Port::Step::None;
        p.link->close();
        settle();
        return;
    }
    p.rate = p.started++;
    p.cut = false;
    // As the utility: the port is closed before its settings change.
    p.link->close();
    m_latest = t;
    m_rate = m_options.rates[p.rate];
    emit attemptStarted(m_ports[t]->target, m_rate, orderOf(t, p.rate) + 1,
                        int(m_options.rates.size() * m_ports.size()));
    emit phaseChanged(m_phase);
    // Opened before the pause, so that the pause watches the line: a reader is quiet until
    // asked. A port that does not open still costs its pause, as in the utility.
    SerialLink *link = p.link;
    p.openFailed = !link->open(rateValue(m_rate));
    if (p.openFailed) {
        p.reason = link->failureText();
        const SerialLink::Failure f = link->failure();
        if (m_options.giveUpUnavailable &&
            (f == SerialLink::Failure::Absent || f == SerialLink::Failure::Busy ||
             f == SerialLink::Failure::Denied))
            p.dropped = true;
    } else {
        p.opened = true;
        p.reason.clear();
    }
    p.answer = {};
    p.first.clear();
    p.step = Port::Step::Pause;
    p.timer.start(Id.pauseMs);
}

void ReaderJob::endAttempt(int t)
{
    Port &p = *m_ports[t];
    p.timer.stop();
    p.step = Port::Step::None;
    startAttempt(t);
}

void ReaderJob::onPortTimer(int t)
{
    Port &p = *m_ports[t];
    switch (p.step) {
    case Port::Step::Pause:
        if (p.openFailed) {
            endAttempt(t);
            return;
        }
        ask(t);
        return;
    case Port::Step::Reply:
    case Port::Step::Again: {
        if (!p.answer.settling) {
            // A busy machine may run this timer late: an answer that came in time counts.
            const Port::Step step = p.step;
            p.link->takeWaiting();
            if (isFinished() || p.step != step || p.answer.settling)
                return;
        }
        if (p.answer.settling) {
            if (p.step == Port::Step::Reply)
                firstAnswer(t);
            else
                secondAnswer(t);
            return;
        }
        if (p.step == Port::Step::Again)
            emit note(p.target, p.link->baud(),
                      QStringLiteral("answered once, not again: not a reader"));
        p.silent << m_options.rates[p.rate];
        endAttempt(t);
        return;
    }
    case Port::Step::Quiet: {
        QByteArray seen;
        const qint64 waiting = p.link->discardWaiting(&seen);
        if (waiting > 0) {
            unasked(t, seen, waiting);
            return;
        }
        p.step = Port::Step::Answered;
        p.answered = true;
        p.done = true;
        settle();
        return;
    }
    case Port::Step::Answered:
    case Port::Step::None:
        return;
    }
}

void ReaderJob::ask(int t)
{
    Port &p = *m_ports[t];
    SerialLink *link = p.link;
    // What came in the pause came unasked.
    QByteArray seen;
    const qint64 waiting = link->discardWaiting(&seen);
    if (waiting > 0) {
        unasked(t, seen, waiting);
        return;
    }
    p.answer = {};
    p.step = p.first.isEmpty() ? Port::Step::Reply : Port::Step::Again;
    if (p.step == Port::Step::Again)
        p.asked.start();
    if (!link->send(Id.request.toByteArray())) {
        p.reason = link->failureText();
        endAttempt(t);
        return;
    }
    p.answer.deadline.setRemainingTime(Id.timeoutMs, Qt::PreciseTimer);
    p.timer.start(Id.timeoutMs);
}

void ReaderJob::unasked(int t, const QByteArray &bytes, qint64 count)
{
    Port &p = *m_ports[t];
    p.timer.stop();
    emit note(p.target, p.link->baud(),
              QStringLiteral("sends unasked (%1): not a reader").arg(sample(bytes, count)));
    p.unasked << m_options.rates[p.rate];
    if (p.answered)
        revoke(t);
    endAttempt(t);
}

void ReaderJob::revoke(int t)
{
    Port &p = *m_ports[t];
    p.answered = false;
    p.done = false;
    p.heard.clear();
    // The attempts stopped because this one was ahead of them go on.
    for (int u = 0; u < int(m_ports.size()); ++u) {
        Port &other = *m_ports[u];
        if (u == t || !other.cut)
            continue;
        other.cut = false;
        other.done = false;
        other.started = other.rate;
        startAttempt(u);
    }
}

// Adds bytes to an answer and returns true once it is complete. Before the marker shows, the
// running timer is left alone. After it, a closing line feed or a passed deadline completes the
// answer at once; otherwise the timer restarts with a short quiet time, and its handler takes the
// answer if nothing more comes.
bool ReaderJob::take(Answer &answer, const QByteArray &bytes, QTimer &timer, qint32 baud) const
{
    // As WaitReply: collect until the marker shows; then the rest of the answer, so that the
    // whole of it can be compared and none of it is taken for what follows.
    answer.input += bytes;
    if (!answer.input.contains(Id.marker))
        return false;
    const qint64 left = answer.deadline.remainingTime();
    if (answer.input.endsWith('\n') || left == 0) {
        timer.stop();
        return true;
    }
    answer.settling = true;
    // The quiet time includes three byte times, 4 ms at 9600 baud, so that a slow line does not
    // cut an answer short. It is capped by the time left, so trickling bytes cannot stretch the
    // wait past the deadline. A negative remaining time means a deadline that never expires.
    const qint64 quiet = QuietMs + lineTimeMs(3, baud);
    timer.start(int(left < 0 ? quiet : std::min(quiet, left)));
    return false;
}

bool ReaderJob::answerMissing(int t)
{
    Port &p = *m_ports[t];
    p.timer.stop();
    // Shorter than three characters counts as no answer, as in the utility.
    if (p.answer.input.size() >= 3)
        return false;
    p.silent << m_options.rates[p.rate];
    endAttempt(t);
    return true;
}

void ReaderJob::firstAnswer(int t)
{
    if (answerMissing(t))
        return;
    Port &p = *m_ports[t];
    // Asked again at once: a reader answers the same, as fast; a device that sends on its own
    // has its next line come when it comes.
    p.first = p.answer.input;
    ask(t);
}

void ReaderJob::secondAnswer(int t)
{
    if (answerMissing(t))
        return;
    Port &p = *m_ports[t];
    const QByteArray again = p.answer.input;
    const qint64 took = p.asked.isValid() ? p.asked.elapsed() : 0;
    // The next line of a steady stream comes as long after this answer as this answer took
    // beyond its line time: watching that long, twice over, sees it. Two answers that differ
    // are watched as long as a stream of 10 lines a second needs.
    const qint64 beyond = std::max<qint64>(0, took - lineTimeMs(3 + again.size(), p.link->baud()));
    const bool same = again.trimmed() == p.first.trimmed();
    const qint64 watch = same ? took + 2 * beyond + 1 : StreamWatchMs;
    p.heard = QString::fromLatin1(p.first).trimmed();
    p.step = Port::Step::Quiet;
    p.timer.start(int(std::min<qint64>(watch, Id.timeoutMs)));
}

void ReaderJob::settle()
{
    if (m_phase != Phase::Searching)
        return;
    int winner = -1;
    int best = -1;
    for (int t = 0; t < int(m_ports.size()); ++t) {
        const Port &p = *m_ports[t];
        if (p.answered && (best < 0 || orderOf(t, p.rate) < best)) {
            best = orderOf(t, p.rate);
            winner = t;
        }
    }
    bool ended = true; // every attempt before the best in the order
    for (int t = 0; t < int(m_ports.size()); ++t) {
        Port &p = *m_ports[t];
        if (t == winner)
            continue;
        if (p.answered) { // later in the order than the winner
            p.link->close();
            continue;
        }
        if (p.done)
            continue;
        if (winner >= 0 && orderOf(t, p.rate) > best) {
            p.timer.stop();
            p.step = Port::Step::None;
            p.link->close();
            p.done = true;
            p.cut = true;
            continue;
        }
        ended = false;
    }
    if (!ended)
        return;
    if (winner >= 0) {
        found(winner);
        return;
    }

    int started = 0;
    bool opened = false;
    bool unusable = false;
    for (const auto &p : m_ports) {
        started += p->started;
        opened = opened || p->opened;
        // No target ever opened: a named or present device that could not be used is a fault.
        unusable = unusable || m_options.named ||
                   (p->link->failure() != SerialLink::Failure::Absent &&
                    p->link->failure() != SerialLink::Failure::None);
    }
    if (m_reached) {
        // A later try that found nothing does not undo what happened when one reached it.
        const JobResult reached = *m_reached;
        m_result.target = reached.target;
        m_result.fromCode = reached.fromCode;
        m_result.toCode = reached.toCode;
        m_result.answer = reached.answer;
        m_result.searchAttempts = reached.searchAttempts;
        finish(reached.status, reached.message);
        return;
    }
    m_result.searchAttempts = started;
    if (m_latest >= 0)
        m_result.target = m_ports[m_latest]->target;
    finish(!opened && unusable ? JobResult::Status::SerialError : JobResult::Status::NotFound,
           searchFailure());
}

void ReaderJob::onReceived(int t, const QByteArray &bytes)
{
    if (isFinished())
        return;
    if (m_phase == Phase::Searching) {
        Port &p = *m_ports[t];
        switch (p.step) {
        case Port::Step::Pause:
            if (!p.openFailed)
                unasked(t, bytes, bytes.size());
            return;
        case Port::Step::Reply:
            if (take(p.answer, bytes, p.timer, p.link->baud()))
                firstAnswer(t);
            return;
        case Port::Step::Again:
            if (take(p.answer, bytes, p.timer, p.link->baud()))
                secondAnswer(t);
            return;
        case Port::Step::Quiet:
        case Port::Step::Answered:
            unasked(t, bytes, bytes.size());
            return;
        case Port::Step::None:
            return;
        }
        return;
    }
    if (t != m_current)
        return;
    QByteArray rest = bytes;
    switch (m_phase) {
    case Phase::AwaitingAck:
        m_timer.stop();
        // The acknowledgement is the first byte after the command, and nothing else.
        if (bytes.at(0) == Protocol::AckByte) {
            m_acked = true;
            if (m_late)
                m_lateAckMs = m_sentAt.elapsed();
            reopenAndConfirm();
        } else {
            m_late = true; // a wrong first byte is no acknowledgement, however late
            ackMissing(QStringLiteral("%1 came first, not AA")
                           .arg(QString::number(quint8(bytes.at(0)), 16)
                                    .rightJustified(2, QLatin1Char('0'))
                                    .toUpper()));
        }
        return;
    case Phase::ConfirmPause:
        lateAck(rest);
        return;
    case Phase::Confirming:
        if (m_answer.input.isEmpty() && m_lateAckMs < 0) {
            const bool more = lateAck(rest);
            if (m_lateAckMs >= 0 && !more) {
                // It moves once it has acknowledged: asked there again after the pause.
                setPhase(Phase::ConfirmPause);
                m_timer.start(Id.pauseMs);
                return;
            }
        }
        if (take(m_answer, rest, m_timer, m_ports[t]->link->baud()))
            confirmed(m_answer.input);
        return;
    default:
        return;
    }
}

void ReaderJob::onLost(int t, const QString &why)
{
    if (isFinished())
        return;
    Port &p = *m_ports[t];
    if (m_phase == Phase::Searching) {
        p.reason = why;
        if (p.answered) { // gone before it could be taken: as if it had not answered
            revoke(t);
            endAttempt(t);
        } else if (p.step != Port::Step::None) {
            endAttempt(t);
        }
        return;
    }
    if (t != m_current || !settingsSent())
        return;
    m_timer.stop();
    wentAway();
}

void ReaderJob::found(int t)
{
    // Nothing may wait in the line of the reader taken: that came unasked too.
    QByteArray seen;
    const qint64 waiting = m_ports[t]->link->discardWaiting(&seen);
    if (waiting > 0) {
        unasked(t, seen, waiting);
        return;
    }
    m_ports[t]->step = Port::Step::None;
    m_current = t;
    const Port &winner = *m_ports[t];
    const int best = orderOf(t, winner.rate);
    m_result.target = m_ports[t]->target;
    m_result.fromCode = m_options.rates[winner.rate];
    m_result.answer = winner.heard;
    // The attempts of the order up to this one (those of a dropped target were never made).
    int attempts = 0;
    for (int u = 0; u < int(m_ports.size()); ++u)
        for (int r = 0; r < m_ports[u]->started; ++r)
            attempts += orderOf(u, r) <= best ? 1 : 0;
    m_result.searchAttempts = attempts;
    m_rate = m_result.fromCode;
    if (!m_options.command) {
        finish(JobResult::Status::Found);
        return;
    }
    startWrite();
}

void ReaderJob::startWrite()
{
    const QByteArray &command = *m_options.command;
    const int code =
        command.size() > Protocol::BaudCodeByte ? quint8(command.at(Protocol::BaudCodeByte)) : 0xFF;
    m_result.toCode = code < Protocol::RateCount ? code : m_rate;
    m_acked = false;
    m_late = false;
    m_lateAckMs = -1;
    m_checkingOld = false;
    m_ackMissing.clear();
    SerialLink *link = m_ports[m_current]->link;
    if (!link->send(command)) {
        failWrite(JobResult::Status::SerialError, link->failureText());
        return;
    }
    m_sentAt.start();
    // The acknowledgement's time runs once the bytes are on the line, which takes its time at
    // the slow rates; on a pseudo-terminal that time is nothing.
    m_timer.start(Protocol::AckTimeoutMs + lineTimeMs(command.size(), link->baud()));
    setPhase(Phase::AwaitingAck);
}

void ReaderJob::ackMissing(const QString &why)
{
    m_ackMissing = why;
    // A reader that took the settings works at the new rate: asking there tells.
    if (m_result.toCode != m_result.fromCode) {
        reopenAndConfirm();
        return;
    }
    // At an unchanged rate the reader would answer whether or not it took the settings, so asking
    // would prove nothing.
    failWrite(JobResult::Status::NoAck,
              QStringLiteral("the reader did not acknowledge the settings (%1)").arg(why));
}

bool ReaderJob::lateAck(QByteArray &bytes)
{
    // Without an AA in time, one that comes later (before any answer) still acknowledges.
    if (!m_late || m_acked || m_checkingOld || bytes.isEmpty() || bytes.at(0) != Protocol::AckByte)
        return !bytes.isEmpty();
    m_acked = true;
    m_lateAckMs = m_sentAt.elapsed();
    bytes.remove(0, 1);
    return !bytes.isEmpty();
}

void ReaderJob::reopenAndConfirm()
{
    m_rate = m_checkingOld ? m_result.fromCode : m_result.toCode;
    setPhase(Phase::ConfirmPause);
    SerialLink *link = m_ports[m_current]->link;
    link->close();
    if (!link->open(rateValue(m_rate))) {
        if (link->failure() == SerialLink::Failure::Absent)
            wentAway();
        else
            failWrite(JobResult::Status::SerialError, link->failureText());
        return;
    }
    m_timer.start(Id.pauseMs);
}

void ReaderJob::confirmed(const QByteArray &input)
{
    m_timer.stop();
    const QString heard = QString::fromLatin1(input).trimmed();
    const QString rate = Protocol::rateText(m_result.toCode);
    if (m_checkingOld) {
        // An answer at the old rate, as the search takes one: it did not show that it moved.
        if (input.contains(Id.marker) && input.size() >= 3) {
            failWrite(JobResult::Status::NotConfirmed,
                      QStringLiteral("answers at both %1 and %2 baud: whether it took the "
                                     "settings cannot be told")
                          .arg(Protocol::rateText(m_result.fromCode), rate));
            return;
        }
        finish(JobResult::Status::Ok,
               QStringLiteral("no acknowledgement, but it answers at its new rate and no longer "
                              "at the old"));
        return;
    }
    if (input.contains(Id.marker) && heard == m_result.answer) {
        if (m_acked) {
            finish(JobResult::Status::Ok, m_lateAckMs < 0
                                              ? QString()
                                              : QStringLiteral("acknowledged late, after %1 ms")
                                                    .arg((m_lateAckMs + 5) / 10 * 10));
            return;
        }
        // It answers at the new rate: whether it still does at the old tells whether it moved.
        m_checkingOld = true;
        reopenAndConfirm();
        return;
    }
    const QString there = input.contains(Id.marker)
                              ? QStringLiteral("answers %1 at %2 baud, not %3")
                                    .arg(shown(heard), rate, shown(m_result.answer))
                              : QStringLiteral("does not answer at %1 baud").arg(rate);
    if (m_acked)
        failWrite(JobResult::Status::NotConfirmed,
                  QStringLiteral("the settings were acknowledged, but the reader ") + there);
    else
        failWrite(JobResult::Status::NoAck,
                  QStringLiteral("the reader did not acknowledge the settings (%1), and ")
                          .arg(m_ackMissing) +
                      there);
}

void ReaderJob::wentAway()
{
    failWrite(JobResult::Status::SerialError,
              QStringLiteral("%1 went away after the settings were sent")
                  .arg(m_ports[m_current]->target.device));
}

void ReaderJob::onTimer()
{
    if (m_phase == Phase::AwaitingAck || (m_phase == Phase::Confirming && !m_answer.settling)) {
        // As in the search: what came before this late look is taken first.
        const Phase phase = m_phase;
        m_ports[m_current]->link->takeWaiting();
        if (isFinished() || m_phase != phase || m_answer.settling || m_timer.isActive())
            return;
    }
    const qint64 lateLeft = LateAckMs - (m_sentAt.isValid() ? m_sentAt.elapsed() : 0);
    switch (m_phase) {
    case Phase::AwaitingAck:
        if (!m_late && m_result.toCode == m_result.fromCode && lateLeft > 0) {
            // Nothing to ask at a new rate: only a late AA can tell.
            m_late = true;
            m_timer.start(int(lateLeft));
            return;
        }
        m_late = true;
        ackMissing(
            QStringLiteral("no AA within %1 ms")
                .arg(m_result.toCode == m_result.fromCode ? LateAckMs : Protocol::AckTimeoutMs));
        return;
    case Phase::ConfirmPause:
        askToConfirm();
        return;
    case Phase::Confirming:
        // Without an AA the reader may still be storing the settings: asked again while a
        // late AA can come.
        if (!m_answer.settling && m_late && !m_acked && !m_checkingOld && lateLeft > 0) {
            askToConfirm();
            return;
        }
        confirmed(m_answer.input);
        return;
    default:
        return;
    }
}

void ReaderJob::askToConfirm()
{
    SerialLink *link = m_ports[m_current]->link;
    QByteArray waiting;
    link->discardWaiting(&waiting);
    lateAck(waiting);
    m_answer = {};
    if (!link->send(Id.request.toByteArray())) {
        wentAway();
        return;
    }
    const qint64 lateLeft = LateAckMs - m_sentAt.elapsed();
    const bool again = m_late && !m_acked && !m_checkingOld && lateLeft > 0;
    const int wait =
        again ? int(std::min<qint64>(ReaskMs + lineTimeMs(3 + 16, link->baud()), lateLeft))
              : Id.timeoutMs;
    m_answer.deadline.setRemainingTime(Id.timeoutMs, Qt::PreciseTimer);
    m_timer.start(std::max(wait, 1));
    setPhase(Phase::Confirming);
}

// Records how far this write got before a retry, because beginSearch() wipes the rates and the
// answer from m_result. If the retry finds nothing, settle() reports this record; another failed
// write replaces it.
void ReaderJob::failWrite(JobResult::Status status, const QString &message)
{
    JobResult reached = m_result;
    reached.status = status;
    reached.message = message;
    m_reached = reached;
    if (m_retriesLeft > 0) {
        --m_retriesLeft;
        // The reader may sit at either rate now: find it again before anything is written.
        closeAll();
        beginSearch();
        return;
    }
    finish(status, message);
}

QString ReaderJob::searchFailure() const
{
    const auto account = [this](const Port &p) {
        QStringList rates;
        for (int code : p.silent)
            rates << Protocol::rateText(code);
        QString text;
        if (!rates.isEmpty())
            text = QStringLiteral("no answer at %1 baud").arg(rates.join(QStringLiteral(", ")));
        QStringList sending;
        for (int code : p.unasked)
            sending << Protocol::rateText(code);
        if (!sending.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) +
                    QStringLiteral("sends unasked at %1 baud: not a reader")
                        .arg(sending.join(QStringLiteral(", ")));
        if (!p.reason.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("; ")) + p.reason;
        return text.isEmpty() ? QStringLiteral("no answer") : text;
    };
    if (m_ports.size() == 1)
        return account(*m_ports.front());
    QStringList parts;
    for (int t = 0; t < int(m_ports.size()); ++t)
        parts << m_ports[t]->target.name() + QStringLiteral(": ") + account(*m_ports[t]);
    return parts.join(QStringLiteral("; "));
}

void ReaderJob::finish(JobResult::Status status, const QString &message)
{
    m_timer.stop();
    m_result.status = status;
    m_result.message = message;
    m_result.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (m_current >= 0)
        m_result.target = m_ports[m_current]->target;
    const bool good = status == JobResult::Status::Found || status == JobResult::Status::Ok;
    for (int t = 0; t < int(m_ports.size()); ++t) {
        Port &p = *m_ports[t];
        p.timer.stop();
        p.step = Port::Step::None;
        // A found reader stays open for whoever asked for it.
        if (status != JobResult::Status::Found || t != m_current)
            p.link->close();
    }
    // Both signals come last, because a directly connected handler runs at once and may read the
    // result or ask for foundLink().
    setPhase(good ? Phase::Done : Phase::Failed);
    emit finished();
}
