// What one insertion at the end costs in a text box that already holds one long line (hex
// mode), for Qt's two text boxes and for the receive display's box. Each size is filled first,
// then a few insertions of 1200 characters (400 bytes in hex) are timed with the caret moved to
// the end and the view repainted, as the receive handler does.
#include "devicetest/ReceiveTextBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Inserts = 5;
constexpr double GiveUpMs = 1000; // a box slower than this per insertion is not tried larger

QString hexLine(qsizetype chars)
{
    static const QString unit = QStringLiteral("3F A 1B ");
    QString s;
    s.reserve(chars);
    while (s.size() < chars)
        s += unit;
    s.truncate(chars);
    return s;
}

struct Box
{
    const char *name;
    std::function<QWidget *()> make;
    std::function<void(QWidget *, const QString &)> fill;
    std::function<void(QWidget *, const QString &)> insert;
};

template <class Edit> void insertAtEnd(QWidget *w, const QString &text)
{
    auto *edit = static_cast<Edit *>(w);
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    edit->setTextCursor(c);
}

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString piece = hexLine(1200);
    const std::vector<qsizetype> sizes = {1'000, 100'000, 1'000'000, 10'000'000};
    const std::vector<Box> boxes = {
        {"QPlainTextEdit", [] { return new QPlainTextEdit; },
         [](QWidget *w, const QString &t) { static_cast<QPlainTextEdit *>(w)->setPlainText(t); },
         insertAtEnd<QPlainTextEdit>},
        {"QTextEdit", [] { return new QTextEdit; },
         [](QWidget *w, const QString &t) { static_cast<QTextEdit *>(w)->setPlainText(t); },
         insertAtEnd<QTextEdit>},
        {"ReceiveTextBox", [] { return new ReceiveTextBox; },
         [](QWidget *w, const QString &t) {
             auto *box = static_cast<ReceiveTextBox *>(w);
             box->insertAtCaret(t);
             box->moveCaretToEnd();
         },
         [](QWidget *w, const QString &t) {
             auto *box = static_cast<ReceiveTextBox *>(w);
             box->insertAtCaret(t);
             box->moveCaretToEnd();
         }},
    };

    QStringList summary;
    for (const Box &box : boxes) {
        QString line = QString::fromLatin1(box.name) + QLatin1Char(':');
        double first = 0;
        double last = 0;
        for (const qsizetype size : sizes) {
            QWidget *w = box.make();
            w->resize(417, 169); // Text2's size
            w->show();
            box.fill(w, hexLine(size));
            QCoreApplication::processEvents();
            std::vector<double> ms;
            for (int i = 0; i < Inserts; ++i) {
                QElapsedTimer t;
                t.start();
                box.insert(w, piece);
                QCoreApplication::processEvents();
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            delete w;
            const double m = medianMs(ms);
            if (size == sizes.front())
                first = m;
            last = m;
            std::printf("%-15s one line of %9lld characters: %9.3f ms per insertion\n", box.name,
                        qlonglong(size), m);
            std::fflush(stdout);
            line += QStringLiteral(" %1 chars %2 ms;").arg(size).arg(m, 0, 'f', 2);
            if (m > GiveUpMs)
                break;
        }
        line += QStringLiteral(" growth %1x").arg(last / first, 0, 'f', 1);
        summary << line;
    }
    std::printf("insertion at the end of one long line: %s\n", qPrintable(summary.join(" | ")));
    return 0;
}
