/*
 * Carries SIGINT, SIGTERM and SIGHUP from the signal handler into the Qt event loop. The handler
 * writes the signal's number into a pipe, a socket notifier wakes onReadable(), and the first
 * number read is kept and emitted. The handlers belong to the whole process, so EndAtOnce and the
 * destructor put the defaults back for everyone.
 */
#include "session/SignalWatch.h"

#include <QSocketNotifier>

#include <csignal>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

SignalWatch *theWatch = nullptr;

#ifndef Q_OS_WIN
// Not closed with the watch: a later watch finds it open and uses it again.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // The pipe does not block, so a full one loses the byte instead of hanging the handler.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}
#endif

} // namespace

SignalWatch *SignalWatch::instance()
{
    return theWatch;
}

SignalWatch::SignalWatch(QObject *parent) : QObject(parent)
{
    theWatch = this;
#ifndef Q_OS_WIN
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatch::onReadable);
    // Last, so that the handler has a pipe to write to.
    install();
#endif
}

void SignalWatch::install()
{
#ifndef Q_OS_WIN
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
#endif
}

SignalWatch::~SignalWatch()
{
    theWatch = nullptr;
#ifndef Q_OS_WIN
    // A second Ctrl+C after this point ends the program the ordinary way.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
#endif
}

SignalWatch::EndAtOnce::EndAtOnce()
{
#ifndef Q_OS_WIN
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
#endif
}

SignalWatch::EndAtOnce::~EndAtOnce()
{
#ifndef Q_OS_WIN
    if (theWatch)
        theWatch->install();
#endif
}

void SignalWatch::onReadable()
{
#ifndef Q_OS_WIN
    unsigned char byte = 0;
    // Reads until the pipe is empty; signals after the first are taken out and dropped.
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (m_signal == 0) {
            m_signal = byte;
            emit interrupted(byte);
        }
    }
#endif
}
