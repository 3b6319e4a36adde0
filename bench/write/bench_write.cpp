// Write's speed: from the click of " Write " to its result message, on an open port at 9600
// with a reader that acknowledges at once, against the bare exchange (34 bytes out, the AA
// back) on the same kind of link. A pseudo-terminal does not pace by the line speed, so the
// 9600-baud line time of the 35 bytes is printed too and added to both sides for the ratio
// that a real line would show.
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"
#include "config/frmsetting.h"
#include "ui/Forms.h"
#include "ui/ListSelect.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 200;

// Answers every question with OK and notes when the first one came.
class TimingPrompts final : public Prompts
{
public:
    QElapsedTimer clock;
    qint64 answeredAtNs = -1;
    QString lastText;
    Answer ask(const QString &text, const QString &, Buttons, Icon) override
    {
        if (answeredAtNs < 0)
            answeredAtNs = clock.nsecsElapsed();
        lastText = text;
        return Answer::Ok;
    }
    QString openFileName(const FileRequest &) override { return {}; }
    QString saveFileName(const FileRequest &) override { return {}; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bare exchange: the 34 bytes written one at a time and drained, then the AA read back.
double bareExchangeMs(const QByteArray &command)
{
    VirtualReader reader(9600);
    const int fd = ::open(QFile::encodeName(reader.devicePath()).constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(fd, TCSANOW, &tio);
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (char byte : command) {
            if (::write(fd, &byte, 1) != 1)
                return -1;
            ::tcdrain(fd);
        }
        char answer = 0;
        pollfd p{fd, POLLIN, 0};
        while (answer != char(0xAA)) {
            if (::poll(&p, 1, 1000) <= 0 || ::read(fd, &answer, 1) != 1)
                return -1;
        }
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    ::close(fd);
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VirtualReader reader(9600);
    if (!reader.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    qputenv("QK4710_COM1", reader.devicePath().toLocal8Bit());
    for (const char *name : {"QK4710_COM2", "QK4710_COM3", "QK4710_COM4"})
        qputenv(name, "/nonexistent/ttyQK");

    TimingPrompts prompts;
    Prompts::install(&prompts);
    QPointer<frmMain> main = new frmMain();
    Forms::slot<frmMain>() = main;
    MSComm &port = main->port();
    port.setCommPort(1);
    port.setSettings(QStringLiteral("9600,n,8,1"));
    if (!port.setPortOpen(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(port.errorDescription()));
        return 1;
    }
    frmsetting &window = Forms::get<frmsetting>();
    setListIndex(window.Combo1, 0); // 9600: the reader stays where the port is

    std::vector<double> times;
    QByteArray command;
    for (int round = 0; round < Rounds + 5; ++round) {
        prompts.answeredAtNs = -1;
        prompts.clock.start();
        window.Command3_Click();
        if (prompts.lastText != QStringLiteral("Congratulation! The data has been write to "
                                               "QK-4710")) {
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(prompts.lastText));
            return 1;
        }
        if (round >= 5) // warm-up rounds left out
            times.push_back(prompts.answeredAtNs / 1e6);
        command = reader.lastConfiguration();
    }
    Prompts::install(nullptr);
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();

    const double writeMs = median(times);
    const double bareMs = bareExchangeMs(command);
    if (bareMs < 0) {
        std::fprintf(stderr, "the bare exchange failed\n");
        return 1;
    }
    const double lineMs = 35 * 10 * 1000.0 / 9600; // 34 bytes out, 1 back, 10 bits each
    std::printf("rounds %d, median of each\n", Rounds);
    std::printf("write click to message (pty): %.3f ms\n", writeMs);
    std::printf("bare exchange, 34 bytes + AA (pty): %.3f ms\n", bareMs);
    std::printf("line time of 35 bytes at 9600: %.3f ms\n", lineMs);
    std::printf("write %.3f ms, reference %.3f ms, ratio %.3f (line time + pty; unpaced %.2f)\n",
                writeMs + lineMs, bareMs + lineMs, (writeMs + lineMs) / (bareMs + lineMs),
                writeMs / bareMs);
    return 0;
}
