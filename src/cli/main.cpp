// qk4710: find, configure, verify and watch QK-4710 readers from the command line.
#include "cli/Cli.h"
#include "cli/Console.h"
#include "qk4710/Version.h"

#include <QCoreApplication>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

// Every port open at once takes descriptors: the soft limit goes up to the hard one.
void raiseFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // A standard descriptor the caller closed would be the next one opened: the signal pipe
    // would become standard error, a port standard output. Each gets /dev/null first.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); // the lowest free: fd
            if (fd == STDOUT_FILENO)
                Console::setOutputClosed(); // what was due there is lost all the same
        }
    }
    raiseFileLimit();
    // A pipe nobody reads any more fails the write (EPIPE), which Console checks; SIGPIPE would
    // end the program in the middle of an exchange, with its ports open.
    ::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qk4710"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QK4710_VERSION));
    return Console::finish(runCli(argc, argv));
}
