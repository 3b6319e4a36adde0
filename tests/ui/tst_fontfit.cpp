// Every label's, button's, list entry's and status panel's text fits its control, uncut and
// uncovered, with the fonts a machine may have, in English and in each translation: run once per
// font setup and language (see tests/ui/CMakeLists.txt). Translated, Chinese is drawn in a CJK
// sans face.
#include "app/frmMain.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "station/StationWindow.h"
#include "support/ComPorts.h"
#include "support/MainControls.h"
#include "support/TestForms.h"
#include "support/WindowTestMain.h"
#include "ui/Forms.h"
#include "ui/StatusTexts.h"
#include "ui/TextFit.h"
#include "ui/Translations.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTextLayout>

class TestFontFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyTextFits_data();
    void everyTextFits();
    void fallbackFaceIsSans();
    void chineseInCjkSans_data();
    void chineseInCjkSans();

private:
    MappedPorts m_ports;
};

namespace {

// Where a control's text may go, and how it is aligned there, as the control draws it.
QRect textRoom(const QWidget *control, int *alignment, QString *text)
{
    if (auto *label = qobject_cast<const QLabel *>(control)) {
        *text = label->text();
        *alignment = int(label->alignment());
        return label->contentsRect();
    }
    auto *button = qobject_cast<const QAbstractButton *>(control);
    *text = button->text();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    if (qobject_cast<const QRadioButton *>(button)) {
        *alignment = Qt::AlignLeft | Qt::AlignVCenter;
        return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    }
    if (qobject_cast<const QCheckBox *>(button)) {
        *alignment = Qt::AlignLeft | Qt::AlignVCenter;
        return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    }
    *alignment = Qt::AlignCenter;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// The ink of the text as laid out in its room: the lines where Qt puts them, from the first
// line's highest glyph to the last line's lowest.
QRect textInk(const QWidget *control, QRect *room, QString *text)
{
    int alignment = 0;
    *room = textRoom(control, &alignment, text);
    const QFontMetrics metrics(control->font());
    const QRect box = metrics.boundingRect(*room, alignment | Qt::TextShowMnemonic, *text);
    QString shown = *text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.remove(u'&');
    const QStringList lines = shown.split(u'\n');
    const int firstTop = metrics.tightBoundingRect(lines.constFirst()).top(); // above the baseline
    const int lastBottom = metrics.tightBoundingRect(lines.constLast()).bottom();
    const int top = box.top() + metrics.ascent() + firstTop;
    const int bottom =
        box.top() + int(lines.size() - 1) * metrics.lineSpacing() + metrics.ascent() + lastBottom;
    // Across: each line's glyphs, from where the line starts (left or centred in the box).
    int left = box.right();
    int right = box.left();
    for (const QString &line : lines) {
        const int advance = metrics.horizontalAdvance(line);
        const int start =
            (alignment & Qt::AlignHCenter) ? box.left() + (box.width() - advance) / 2 : box.left();
        const QRect glyphs = metrics.tightBoundingRect(line);
        left = qMin(left, start + glyphs.left());
        right = qMax(right, start + glyphs.right());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Cut by its control or the window, or covered by a button: what is wrong, or nothing.
QString problem(const QWidget *control)
{
    QString text;
    QRect room;
    const QRect ink = textInk(control, &room, &text);
    if (text.trimmed().isEmpty())
        return {};
    const QString name = QStringLiteral("%1 \"%2\"")
                             .arg(control->objectName(),
                                  text.left(20).replace(QLatin1String("\r\n"), QLatin1String("|")));
    if (!room.adjusted(-1, 0, 0, 0).contains(ink)) // a glyph's bearing may reach a pixel left
        return QStringLiteral("%1 needs %2x%3 at (%4,%5), has %6x%7")
            .arg(name)
            .arg(ink.width())
            .arg(ink.height())
            .arg(ink.x())
            .arg(ink.y())
            .arg(room.width())
            .arg(room.height());
    const QRect inWindow(control->mapTo(control->window(), ink.topLeft()), ink.size());
    if (!control->window()->rect().contains(inWindow))
        return name + QStringLiteral(" is cut by the window");
    for (const QPushButton *button : control->window()->findChildren<QPushButton *>()) {
        if (button == control || !button->isVisible())
            continue;
        const QRect other(button->mapTo(button->window(), QPoint(0, 0)), button->size());
        if (other.intersects(inWindow))
            return name + QStringLiteral(" is covered by ") + button->objectName();
    }
    return {};
}

// The widest the control could be in its row: from the control before it to the one after it
// (a few pixels apart) or the edge, hidden controls too (they are shown in turn), never over
// a control above or below.
QRect rowRoom(const QWidget *control)
{
    constexpr int Gap = 3;
    const QRect home = control->geometry();
    const QWidget *parent = control->parentWidget();
    int left = 0;
    int right = parent->width();
    const QList<QWidget *> siblings = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *other : siblings) {
        const QRect place = other->geometry();
        if (other == control || other->isWindow())
            continue;
        const int overlap = qMin(place.bottom(), home.bottom()) - qMax(place.top(), home.top()) + 1;
        if (overlap * 2 < qMin(place.height(), home.height()))
            continue; // above or below
        if (place.right() < home.left())
            left = qMax(left, place.right() + 1 + Gap);
        else if (place.left() > home.right())
            right = qMin(right, place.left() - Gap);
        else
            return home; // drawn over another control: no room to take
    }
    QRect room(QPoint(qMin(left, home.left()), home.top()),
               QPoint(qMax(right - 1, home.right()), home.bottom()));
    for (const QWidget *other : siblings) {
        const QRect common = room.intersected(other->geometry());
        if (other != control && !other->isWindow() && common.width() > 1 && common.height() > 1)
            return home;
    }
    return room;
}

// A label or choice drawn below 85 % of the size its window gives it while its row has room
// beside it: the text takes that room before it is drawn smaller.
QString squeezed(const QWidget *control)
{
    if (!qobject_cast<const QLabel *>(control) && !qobject_cast<const QRadioButton *>(control) &&
        !qobject_cast<const QCheckBox *>(control))
        return {};
    const qreal given = WindowSetup::givenPointSize(control);
    const qreal drawn = control->font().pointSizeF();
    if (given <= 0 || drawn >= 0.85 * given)
        return {};
    const int free = rowRoom(control).width() - control->width();
    if (free < 2)
        return {};
    return QStringLiteral("%1 is drawn at %2 % of its size with %3 px free beside it")
        .arg(control->objectName())
        .arg(qRound(100 * drawn / given))
        .arg(free);
}

// The entries of a list its field cannot show whole. An editable list's field shows a text
// that does not fit from where the cursor is (at its end once an entry is picked): drawn with
// the cursor at the start and at the end it looks the same only when the whole text fits.
QStringList cutEntries(QComboBox *list)
{
    QStringList cut;
    if (QLineEdit *edit = list->lineEdit()) {
        const QString kept = edit->text();
        const int cursor = edit->cursorPosition();
        QPointer<QWidget> focus = QApplication::focusWidget();
        if (focus)
            focus->clearFocus(); // no cursor drawn
        for (int i = 0; i < list->count(); ++i) {
            edit->setText(list->itemText(i));
            edit->home(false);
            const QImage start = edit->grab().toImage();
            edit->end(false);
            if (edit->grab().toImage() != start)
                cut << list->itemText(i);
        }
        edit->setText(kept);
        edit->setCursorPosition(cursor);
        if (focus)
            focus->setFocus();
        return cut;
    }
    // A list that is not editable draws its entry in the field, cut at its right.
    QStyleOptionComboBox option;
    option.initFrom(list);
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    for (int i = 0; i < list->count(); ++i) {
        if (list->fontMetrics().horizontalAdvance(list->itemText(i)) > field.width() - 2)
            cut << list->itemText(i);
    }
    return cut;
}

QWidget *showWindow(const QString &name)
{
    if (name == u"StationWindow") {
        static QPointer<StationWindow> station;
        if (!station)
            station = new StationWindow();
        station->setSettingFile(QStringLiteral("/tmp/door.set"), QStringLiteral("Baud rate: 9600"));
        station->setCounters(1234, 56, 789);
        station->show();
        QTest::qWait(100); // the counters are shown at the window's pace
        return station;
    }
    frmMain &main = mainWindowWithoutStartUp();
    main.show();
    QWidget *window = &main;
    if (name == u"frmsetting") {
        window = &Forms::get<frmsetting>();
    } else if (name == u"form2") {
        window = &Forms::get<form2>();
    } else if (name == u"Frmmsg1") {
        Frmmsg1 &found = Forms::get<Frmmsg1>();
        found.Label2->setText(QStringLiteral("      Found Device\r\nModel Name:QK4710\r\nVer:1.3 "
                                             "Released:2002/1\r\nDevice ON:Com1\r\nDevice Baud "
                                             "Rate:9600,n,8,1"));
        found.Cmd1->show();
        window = &found;
    } else if (name == u"frmmsg") {
        frmmsg &found = Forms::get<frmmsg>();
        found.Label1->setText(QStringLiteral("      Found Device\r\nModel Name:QK4710\r\nVer:1.3 "
                                             "Released:2002/1\r\nDevice ON:com1\r\nDevice Baud "
                                             "Rate:115200"));
        found.Label1->adjustSize();
        window = &found;
    } else if (name == u"RS232 view") {
        main.mnurs_Click();
    } else if (name == u"status") {
        main.setPanelText(1, StatusTexts::on() + QStringLiteral("Com1,115200,n,8,1"));
        main.setPanelText(2, StatusTexts::doesNotFind());
    }
    window->show();
    return window;
}

} // namespace

namespace {

// The controls that show a text: labels and buttons.
QList<QWidget *> textControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QLabel *label : window->findChildren<QLabel *>())
        controls << label;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        controls << button;
    return controls;
}

} // namespace

void TestFontFit::initTestCase()
{
    const QString face = qEnvironmentVariable("QK4710_EXPECT_FACE");
    if (!face.isEmpty() && !QFontDatabase::families().contains(face))
        QSKIP(qPrintable(QStringLiteral("the font %1 is not installed").arg(face)));
    // The windows in another language, loaded as the program loads it.
    const QString language = qEnvironmentVariable("QK4710_UI_LANGUAGE");
    if (!language.isEmpty())
        QCOMPARE(Translations::install(QLocale(language)), language);
    qInfo("windows' face: %s, desktop font: %s %g pt",
          qPrintable(QFontInfo(MainControls(mainWindowWithoutStartUp()).Label1->font()).family()),
          qPrintable(QApplication::font().family()), QApplication::font().pointSizeF());
}

void TestFontFit::cleanup()
{
    resetLink();
}

void TestFontFit::everyTextFits_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"frmMain", "RS232 view", "status", "frmsetting", "form2", "Frmmsg1",
                               "frmmsg", "StationWindow"})
        QTest::newRow(window) << window;
}

void TestFontFit::chineseInCjkSans_data()
{
    everyTextFits_data();
}

// The faces of the fonts the package depends on (packaging/CMakeLists.txt), all sans.
static bool cjkSans(const QString &family)
{
    return family.startsWith(QLatin1String("WenQuanYi "), Qt::CaseInsensitive) ||
           family.startsWith(QLatin1String("Noto Sans CJK "), Qt::CaseInsensitive);
}

// Each Chinese text of the window is drawn in a CJK sans face (QK4710_EXPECT_FACE where the
// setup names one), not in a serif fallback nor as boxes.
void TestFontFit::chineseInCjkSans()
{
    if (Translations::installed().isEmpty())
        QSKIP("the windows are in English (QK4710_UI_LANGUAGE)");
    QFETCH(QString, window);
    const QString expected = qEnvironmentVariable("QK4710_EXPECT_FACE");
    QWidget *shown = showWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QStringList problems;
    int chinese = 0;
    const QList<QWidget *> controls = textControls(shown);
    for (QWidget *control : controls) {
        const auto *label = qobject_cast<QLabel *>(control);
        const QString text =
            label ? label->text() : qobject_cast<QAbstractButton *>(control)->text();
        QString han;
        for (QChar c : text) {
            if (c.script() == QChar::Script_Han)
                han += c;
        }
        if (!control->isVisible() || han.isEmpty())
            continue;
        ++chinese;
        QTextLayout layout(han, control->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            // A face reached as a font's substitute is named in lower case.
            const bool right = expected.isEmpty()
                                   ? cjkSans(family)
                                   : family.compare(expected, Qt::CaseInsensitive) == 0;
            if (!right || run.glyphIndexes().contains(0))
                problems
                    << QStringLiteral("%1 \"%2\" in %3").arg(control->objectName(), text, family);
        }
    }
    if (chinese == 0)
        QSKIP("no Chinese text in this window");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestFontFit::everyTextFits()
{
    QFETCH(QString, window);
    QWidget *shown = showWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
    QStringList problems;
    const QList<QWidget *> controls = textControls(shown);
    for (QWidget *control : controls) {
        if (!control->isVisible())
            continue;
        if (const QString what = problem(control); !what.isEmpty())
            problems << what;
        if (const QString what = squeezed(control); !what.isEmpty())
            problems << what;
    }
    for (QComboBox *list : shown->findChildren<QComboBox *>()) {
        if (!list->isVisible())
            continue;
        if (const QStringList cut = cutEntries(list); !cut.isEmpty())
            problems << QStringLiteral("%1 shows \"%2\" cut")
                            .arg(list->objectName(), cut.join(QStringLiteral("\", \"")));
    }
    // scripts/screenshots.sh keeps a picture of each window under each font setup.
    const QString pictures = qEnvironmentVariable("QK4710_SCREENSHOT_DIR");
    if (!pictures.isEmpty())
        shown->grab().save(QStringLiteral("%1/fonts-%2-%3.png")
                               .arg(pictures, qEnvironmentVariable("QK4710_FONT_SETUP"),
                                    QString(window).replace(u' ', u'-')));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

// With no Chinese face at all the windows' text is set in a sans face, not a serif one.
void TestFontFit::fallbackFaceIsSans()
{
    frmMain &main = mainWindowWithoutStartUp();
    const MainControls ui(main);
    const QString family = QFontInfo(ui.Label1->font()).family();
    QVERIFY2(!family.contains(QLatin1String("Serif")) || family.contains(QLatin1String("Sans")),
             qPrintable(family));
}

QK_WINDOW_TEST_MAIN(TestFontFit)
#include "tst_fontfit.moc"
