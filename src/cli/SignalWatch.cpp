/*
 * Turns SIGINT, SIGTERM and SIGHUP into a Qt signal raised from the event loop. The handler only
 * writes the signal number as one byte into a pipe, because very little may be called inside a
 * handler; the notifier on the read end then runs onReadable, which emits interrupted.
 */
#include "cli/SignalWatch.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
SignalWatch *theWatch = nullptr;

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

SignalWatch *SignalWatch::instance()
{
    return theWatch;
}

SignalWatch::SignalWatch(QObject *parent) : QObject(parent)
{
    theWatch = this;
    // The pipe outlives the watch, so a later watch uses the same two descriptors again.
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatch::onReadable);
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

SignalWatch::~SignalWatch()
{
    theWatch = nullptr;
    // A second Ctrl+C after this point ends the program the ordinary way.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

void SignalWatch::onReadable()
{
    unsigned char byte = 0;
    // The read end does not block, so the loop ends once the pipe is empty. Only the first signal
    // is kept and emitted.
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (m_signal == 0) {
            m_signal = byte;
            emit interrupted(byte);
        }
    }
}
