/*
 * Points descriptor 2 at a temporary file and installs a Qt message handler for as long as a Guard
 * lives. A fatal message puts the real standard error back, prints one line and ends the process;
 * otherwise the destructor undoes both steps and copies the held text out. The state sits in
 * file-level variables, so only one Guard may exist at a time.
 */
#include "app/DisplayReach.h"
#include "app/CommandLineHint.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <unistd.h>
#endif

namespace DisplayReach {

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
QtMessageHandler previousHandler = nullptr;
int savedStderr = -1; // the real standard error while the platform plugin starts
std::FILE *heldBack = nullptr;

std::string displaysNamed()
{
    std::string names;
    // With DISPLAY=:5 and WAYLAND_DISPLAY unset or empty the result is "DISPLAY=:5"; with both
    // set, a comma joins them.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (!value || !*value)
            continue;
        if (!names.empty())
            names += ", ";
        names += std::string(name) + "=" + value;
    }
    return names;
}

void restoreStderr()
{
    // Negative means nothing was redirected or it is already undone, so a repeated call has no
    // effect.
    if (savedStderr < 0)
        return;
    // Flushed before the switch, or text still buffered would come out on the restored descriptor.
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    savedStderr = -1;
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        // To the held-back standard error.
        if (previousHandler)
            previousHandler(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    restoreStderr();
    const std::string line = "qk4710-utility cannot reach its display (" + displaysNamed() +
                             "): no display server answers there. The command line qk4710 "
                             "does the same work without one (" +
                             commandLineHint() + ").\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Returning would let Qt abort. _Exit runs no destructors, so the held-back text is not
    // printed on this path.
    std::_Exit(1);
}
#endif

} // namespace

Guard::Guard()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The Wayland library writes to standard error itself, past Qt's message handler.
    std::fflush(stderr);
    heldBack = std::tmpfile();
    // Without a temporary file output is not held back, but the handler still catches the fatal
    // message.
    if (heldBack) {
        savedStderr = ::dup(STDERR_FILENO);
        if (savedStderr >= 0)
            ::dup2(::fileno(heldBack), STDERR_FILENO);
    }
    previousHandler = qInstallMessageHandler(onMessage);
#endif
}

Guard::~Guard()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    qInstallMessageHandler(previousHandler);
    restoreStderr();
    if (!heldBack)
        return;
    // The redirected descriptor shares this file's offset, which stands at the end of what was
    // written.
    std::rewind(heldBack);
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, heldBack)) > 0)
        std::fwrite(buffer, 1, n, stderr);
    std::fclose(heldBack);
    heldBack = nullptr;
#endif
}

} // namespace DisplayReach
