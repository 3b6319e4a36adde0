#include "engine/ReaderJob.h"

#include "reader/Protocol.h"
#include "reader/SearchOrder.h"

#include <QStringList>

#include <algorithm>

namespace {

const Protocol::Identification &Id = Protocol::SearchIdentification;

qint32 rateValue(int code)
{
    return Protocol::rateText(code).toInt();
}

// How long the line takes for count bytes at baud (start, 8 data, stop bit), rounded up.
int lineTimeMs(qsizetype count, qint32 baud)
{
    return baud > 0 ? int((count * 10 * 1000 + baud - 1) / baud) : 0;
}

} // namespace

ReaderJob::ReaderJob(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_retriesLeft(options.retries)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReaderJob::onTimer);
    for (int i = 0; i < m_options.targets.size(); ++i) {
        auto *link = new SerialLink(m_options.targets[i].device, this);
        connect(link, &SerialLink::received, this,
                [this, i](const QByteArray &bytes) { onReceived(i, bytes); });
        connect(link, &SerialLink::lost, this, [this, i](const QString &why) { onLost(i, why); });
        connect(link, &SerialLink::traffic, this, [this, i, link](bool sent, const QByteArray &b) {
            emit traffic(m_options.targets[i], link->baud(), sent, b);
        });
        m_links.append(link);
    }
    m_reasons.resize(m_links.size());
    m_opened.fill(false, m_links.size());
    m_dropped.fill(false, m_links.size());
    if (!m_options.targets.isEmpty())
        m_result.target = m_options.targets.first();
}

ReaderJob::~ReaderJob()
{
    closeAll();
}

QList<int> ReaderJob::searchRates()
{
    QList<int> rates;
    for (int slot = 0; slot < Protocol::RateCount; ++slot)
        rates.append(SearchOrder::listPosition(slot));
    return rates;
}

void ReaderJob::start()
{
    m_clock.start();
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
    return m_current >= 0 ? m_options.targets[m_current] : m_result.target;
}

qint64 ReaderJob::elapsedMs() const
{
    return m_clock.isValid() ? (isFinished() ? m_result.elapsedMs : m_clock.elapsed()) : 0;
}

SerialLink *ReaderJob::foundLink() const
{
    if (m_result.status != JobResult::Status::Found || m_current < 0)
        return nullptr;
    return m_links[m_current]->isOpen() ? m_links[m_current] : nullptr;
}

QString ReaderJob::phaseText() const
{
    switch (m_phase) {
    case Phase::Idle:
        return QStringLiteral("waiting");
    case Phase::Searching:
        return QStringLiteral("searching at %1 baud").arg(Protocol::rateText(m_rate));
    case Phase::Writing:
        return QStringLiteral("writing");
    case Phase::AwaitingAck:
        return QStringLiteral("waiting for the acknowledgement");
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
    for (SerialLink *link : std::as_const(m_links))
        link->close();
}

void ReaderJob::beginSearch()
{
    m_attempts.clear();
    for (int rate : std::as_const(m_options.rates))
        for (int t = 0; t < m_links.size(); ++t)
            m_attempts.append({t, rate});
    m_next = 0;
    m_result.attempts = 0;
    // The table shows the rate from the first redraw on.
    if (!m_attempts.isEmpty())
        m_rate = m_attempts.first().rate;
    setPhase(Phase::Searching);
    nextAttempt();
}

void ReaderJob::nextAttempt()
{
    while (m_next < m_attempts.size() && m_dropped[m_attempts[m_next].target])
        ++m_next;
    if (m_next >= m_attempts.size()) {
        const QString why = searchFailure();
        // No target ever opened: a named or present device that could not be used is a fault.
        const bool serial =
            !m_opened.contains(true) &&
            std::any_of(m_links.begin(), m_links.end(), [this](const SerialLink *link) {
                return m_options.named || link->failure() != SerialLink::Failure::Absent;
            });
        finish(serial ? JobResult::Status::SerialError : JobResult::Status::NotFound, why);
        return;
    }
    const Attempt attempt = m_attempts[m_next++];
    // One port at a time, as the utility has one: close what the last attempt opened.
    closeAll();
    m_current = attempt.target;
    m_rate = attempt.rate;
    ++m_result.attempts;
    int total = m_result.attempts;
    for (qsizetype i = m_next; i < m_attempts.size(); ++i)
        total += m_dropped[m_attempts[i].target] ? 0 : 1;
    emit attemptStarted(m_options.targets[m_current], m_rate, m_result.attempts, total);
    emit phaseChanged(m_phase);
    m_step = Step::Pause;
    m_timer.start(Id.pauseMs);
}

void ReaderJob::openAndAsk()
{
    SerialLink *link = m_links[m_current];
    if (!link->open(rateValue(m_rate))) {
        m_reasons[m_current] = link->failureText();
        const SerialLink::Failure f = link->failure();
        if (m_options.giveUpUnavailable &&
            (f == SerialLink::Failure::Absent || f == SerialLink::Failure::Busy ||
             f == SerialLink::Failure::Denied))
            m_dropped[m_current] = true;
        nextAttempt();
        return;
    }
    m_opened[m_current] = true;
    m_reasons[m_current].clear();
    m_input.clear();
    m_step = Step::Reply;
    if (!link->send(Id.request.toByteArray())) {
        m_reasons[m_current] = link->failureText();
        nextAttempt();
        return;
    }
    m_timer.start(Id.timeoutMs);
}

void ReaderJob::onTimer()
{
    switch (m_step) {
    case Step::Pause:
        openAndAsk();
        return;
    case Step::Reply:
        m_step = Step::None;
        nextAttempt();
        return;
    case Step::Ack:
        m_step = Step::None;
        failWrite(JobResult::Status::NoAck,
                  QStringLiteral("the reader did not acknowledge the settings (no AA within "
                                 "%1 ms)")
                      .arg(Protocol::AckTimeoutMs));
        return;
    case Step::ConfirmPause:
        m_input.clear();
        m_step = Step::ConfirmReply;
        if (!m_links[m_current]->send(Id.request.toByteArray())) {
            failWrite(JobResult::Status::SerialError, m_links[m_current]->failureText());
            return;
        }
        m_timer.start(Id.timeoutMs);
        return;
    case Step::ConfirmReply:
        m_step = Step::None;
        failWrite(JobResult::Status::NotConfirmed,
                  QStringLiteral("the settings were acknowledged, but the reader does not "
                                 "answer at %1 baud")
                      .arg(Protocol::rateText(m_result.toCode)));
        return;
    case Step::None:
        return;
    }
}

void ReaderJob::onReceived(int target, const QByteArray &bytes)
{
    if (target != m_current)
        return;
    switch (m_step) {
    case Step::Reply:
    case Step::ConfirmReply: {
        // As WaitReply: collect until the marker shows; the answer is what came from its
        // third character on, and shorter than three characters counts as none.
        m_input += bytes;
        if (!m_input.contains(Id.marker))
            return;
        m_timer.stop();
        const bool confirming = m_step == Step::ConfirmReply;
        m_step = Step::None;
        if (m_input.size() < 3) {
            if (confirming)
                failWrite(JobResult::Status::NotConfirmed,
                          QStringLiteral("the reader's answer at %1 baud was too short")
                              .arg(Protocol::rateText(m_result.toCode)));
            else
                nextAttempt();
            return;
        }
        m_result.answer = QString::fromLatin1(m_input).trimmed();
        if (confirming)
            finish(JobResult::Status::Ok);
        else
            found();
        return;
    }
    case Step::Ack:
        if (bytes.contains(Protocol::AckByte)) {
            m_timer.stop();
            m_step = Step::None;
            reopenAndConfirm();
        }
        return;
    default:
        return;
    }
}

void ReaderJob::onLost(int target, const QString &why)
{
    if (target != m_current || isFinished())
        return;
    m_reasons[target] = why;
    const Step step = m_step;
    m_step = Step::None;
    m_timer.stop();
    if (m_phase == Phase::Searching && step != Step::None) {
        nextAttempt();
        return;
    }
    if (m_phase == Phase::Searching) // found, and not writing: the reader went away
        return;
    failWrite(JobResult::Status::SerialError, why);
}

void ReaderJob::found()
{
    m_result.target = m_options.targets[m_current];
    m_result.fromCode = m_rate;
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
    setPhase(Phase::Writing);
    SerialLink *link = m_links[m_current];
    if (!link->send(command)) {
        failWrite(JobResult::Status::SerialError, link->failureText());
        return;
    }
    setPhase(Phase::AwaitingAck);
    m_step = Step::Ack;
    // The acknowledgement's time runs once the bytes are on the line, which takes its time at
    // the slow rates; on a pseudo-terminal that time is nothing.
    m_timer.start(Protocol::AckTimeoutMs + lineTimeMs(command.size(), link->baud()));
}

void ReaderJob::reopenAndConfirm()
{
    m_rate = m_result.toCode;
    setPhase(Phase::Confirming);
    SerialLink *link = m_links[m_current];
    link->close();
    if (!link->open(rateValue(m_result.toCode))) {
        failWrite(JobResult::Status::SerialError, link->failureText());
        return;
    }
    m_step = Step::ConfirmPause;
    m_timer.start(Id.pauseMs);
}

void ReaderJob::failWrite(JobResult::Status status, const QString &message)
{
    if (m_retriesLeft > 0) {
        --m_retriesLeft;
        // The reader may sit at either rate now: find it again before anything is written.
        closeAll();
        m_result.toCode = -1;
        beginSearch();
        return;
    }
    finish(status, message);
}

QString ReaderJob::searchFailure() const
{
    if (m_links.size() == 1)
        return m_reasons[0].isEmpty() ? QStringLiteral("no answer at any rate tried")
                                      : m_reasons[0];
    QStringList parts;
    for (int t = 0; t < m_links.size(); ++t) {
        const Target &target = m_options.targets[t];
        const QString name =
            target.port.isEmpty() ? target.device : target.port + QLatin1Char(' ') + target.device;
        parts << name + QStringLiteral(": ") +
                     (m_reasons[t].isEmpty() ? QStringLiteral("no answer") : m_reasons[t]);
    }
    return parts.join(QStringLiteral("; "));
}

void ReaderJob::finish(JobResult::Status status, const QString &message)
{
    m_timer.stop();
    m_step = Step::None;
    m_result.status = status;
    m_result.message = message;
    m_result.elapsedMs = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (m_current >= 0)
        m_result.target = m_options.targets[m_current];
    const bool good = status == JobResult::Status::Found || status == JobResult::Status::Ok;
    if (status != JobResult::Status::Found)
        closeAll();
    setPhase(good ? Phase::Done : Phase::Failed);
    emit finished();
}
