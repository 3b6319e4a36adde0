#pragma once

#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>

// Qt 6.4's Wayland plugin can deadlock as it tears its display down: the main thread leaves a
// prepared read behind and the plugin's event thread waits for it, while the main thread waits
// for that thread (seen about once in sixty runs on a loaded machine, after every result had
// been printed). Under Wayland a finished test ends without that teardown.
inline void endWithoutWaylandTeardown(int status)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

// QTEST_MAIN for the window tests that also run under Weston.
#define QK_WINDOW_TEST_MAIN(TestObject)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        QTEST_MAIN_SETUP()                                                                         \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int status = QTest::qExec(&tc, argc, argv);                                          \
        endWithoutWaylandTeardown(status);                                                         \
        return status;                                                                             \
    }
