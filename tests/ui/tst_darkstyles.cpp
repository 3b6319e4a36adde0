// Under a dark palette, with each style this machine has, nothing in the windows becomes
// invisible: every list keeps its drop-down arrow, every radio button and check box its mark,
// every label its text.
#include "app/frmMain.h"
#include "config/frmsetting.h"
#include "link/form2.h"
#include "support/ComPorts.h"
#include "support/TestForms.h"
#include "ui/Forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

class TestDarkStyles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void nothingBecomesInvisible_data();
    void nothingBecomesInvisible();

private:
    MappedPorts m_ports;
};

namespace {

// A dark desktop's palette, as GNOME's and KDE's dark themes give it.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor text(0xee, 0xee, 0xee);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(180));
    palette.setColor(QPalette::Disabled, QPalette::Text, text.darker(180));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(180));
    return palette;
}

// How far the brightest and darkest pixels of an area lie apart (0..255).
int contrast(const QImage &image, const QRect &area)
{
    int lowest = 255;
    int highest = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int lightness = qGray(image.pixel(x, y));
            lowest = qMin(lowest, lightness);
            highest = qMax(highest, lightness);
        }
    }
    return highest - lowest;
}

// A tenth of the range: a faint mark is still seen (the high-contrast styles draw the empty
// check box at 30); Fusion's on a dark palette (4 to 17) is not.
constexpr int Visible = 24;

QString faint(QWidget *control)
{
    const QImage image = control->grab().toImage();
    QStyle *style = control->style();
    QRect area;
    if (auto *list = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        area = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        area = style->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        area = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    } else if (qobject_cast<QLabel *>(control)->text().isEmpty()) {
        return {}; // an empty panel has nothing to see
    } else {
        area = control->rect();
    }
    const int seen = contrast(image, area);
    if (seen >= Visible)
        return {};
    return QStringLiteral("%1 (contrast %2)").arg(control->objectName()).arg(seen);
}

} // namespace

void TestDarkStyles::cleanup()
{
    resetLink();
}

void TestDarkStyles::nothingBecomesInvisible_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("window");
    for (const QString &style : QStyleFactory::keys()) {
        for (const char *window : {"frmsetting", "form2", "RS232 view"})
            QTest::addRow("%s, %s", qPrintable(style), window) << style << window;
    }
}

void TestDarkStyles::nothingBecomesInvisible()
{
    QFETCH(QString, style);
    QFETCH(QString, window);
    QApplication::setStyle(style);
    // A dark style brings its own palette; the others get a dark desktop's.
    const bool dark =
        style.contains(QLatin1String("Dark")) || style.contains(QLatin1String("Inverse"));
    QApplication::setPalette(dark ? QApplication::style()->standardPalette() : darkPalette());
    frmMain &main = mainWindowWithoutStartUp();
    QWidget *target = formNamed(window);
    if (target == &main)
        main.mnurs_Click();
    main.show();
    target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target));
    QStringList problems;
    const auto lists = target->findChildren<QComboBox *>();
    const auto radios = target->findChildren<QRadioButton *>();
    const auto checks = target->findChildren<QCheckBox *>();
    const auto labels = target->findChildren<QLabel *>();
    QList<QWidget *> controls(lists.begin(), lists.end());
    controls += QList<QWidget *>(radios.begin(), radios.end());
    controls += QList<QWidget *>(checks.begin(), checks.end());
    controls += QList<QWidget *>(labels.begin(), labels.end());
    for (QWidget *control : std::as_const(controls)) {
        if (control->isVisible() && control->window() == target)
            if (const QString what = faint(control); !what.isEmpty())
                problems << what;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestDarkStyles)
#include "tst_darkstyles.moc"
