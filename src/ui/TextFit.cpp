#include "ui/TextFit.h"
#include "ui/WindowSetup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace WindowSetup {

namespace {

// The search stops once the size is no longer above this, fitting or not. From 9 points the last
// size is 6; from 8.25 it goes 6.25, then 5.75, less than one step below the limit.
constexpr qreal SmallestPoints = 6;
constexpr qreal Step = 0.5;

// Where a control draws its text, how it aligns it there, and the text.
struct Room
{
    QRect rect;
    int alignment = 0;
    QString text;
};

Room roomOf(const QWidget *control)
{
    if (auto *label = qobject_cast<const QLabel *>(control))
        return {label->contentsRect(), int(label->alignment()), label->text()};
    // The control must be a label or a button, as the cast is not checked. Buttons that are
    // neither radio buttons nor check boxes are measured as push buttons.
    auto *button = qobject_cast<const QAbstractButton *>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int alignment = Qt::AlignCenter;
    if (qobject_cast<const QRadioButton *>(button)) {
        element = QStyle::SE_RadioButtonContents;
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        element = QStyle::SE_CheckBoxContents;
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    return {button->style()->subElementRect(element, &option, button), alignment, button->text()};
}

// The ink of the text laid out in its room: from the first line's highest glyph to the last
// line's lowest, from the leftmost glyph to the rightmost.
QRect inkOf(const QFont &font, const Room &room)
{
    const QFontMetrics metrics(font);
    const QRect box =
        metrics.boundingRect(room.rect, room.alignment | Qt::TextShowMnemonic, room.text);
    // tightBoundingRect() knows nothing of mnemonics and would measure the & characters too.
    QString shown = shownText(room.text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = shown.split(u'\n');
    // The edges start out swapped so that the first line's ink replaces both.
    int left = box.right();
    int right = box.left();
    for (const QString &line : lines) {
        const QRect ink = metrics.tightBoundingRect(line);
        // In a box 100 pixels wide, a centred line of 60 starts 20 from the left; without centring
        // the offset is 0.
        const int start = box.left() + (box.width() - metrics.horizontalAdvance(line)) *
                                           ((room.alignment & Qt::AlignHCenter) ? 1 : 0) / 2;
        left = qMin(left, start + ink.left());
        right = qMax(right, start + ink.right());
    }
    // Tight rectangles are relative to the baseline, so their top is usually negative: with an
    // ascent of 12 and a top of -9, the ink begins 3 pixels below the box's top.
    const int top =
        box.top() + metrics.ascent() + metrics.tightBoundingRect(lines.constFirst()).top();
    const int bottom = box.top() + int(lines.size() - 1) * metrics.lineSpacing() +
                       metrics.ascent() + metrics.tightBoundingRect(lines.constLast()).bottom();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Where the window's visible buttons are (a label's text must not lie under one).
QList<QRect> buttonPlaces(const QWidget *window)
{
    QList<QRect> places;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->isVisible())
            places << QRect(button->mapTo(window, QPoint(0, 0)), button->size());
    }
    return places;
}

bool fits(const QWidget *control, const QFont &font, const Room &room, const QList<QRect> &buttons)
{
    const QRect ink = inkOf(font, room);
    // A glyph's bearing may reach a pixel out at the left; at the right a pixel stays free.
    if (!room.rect.adjusted(-1, 0, -1, 0).contains(ink))
        return false;
    const QWidget *window = control->window();
    // Ink and buttons are compared in window coordinates, since they may have different parents.
    const QRect inWindow(control->mapTo(window, ink.topLeft()), ink.size());
    if (!window->rect().contains(inWindow))
        return false;
    if (!qobject_cast<const QLabel *>(control))
        return true;
    for (const QRect &button : buttons) {
        if (button.intersects(inWindow))
            return false;
    }
    return true;
}

// A label's or a choice's text may take the free room of its row before it is drawn smaller:
// up to the controls before and after it (or the window's edge) and the height of the row,
// never over another control, hidden ones too (they are shown in turn). Such controls draw
// nothing but their text (and a choice's mark), so the window looks the same.
bool takesRoom(const QWidget *control)
{
    if (!qobject_cast<const QLabel *>(control) && !qobject_cast<const QRadioButton *>(control) &&
        !qobject_cast<const QCheckBox *>(control))
        return false;
    const QWidget *parent = control->parentWidget();
    return parent && !(parent->layout() && parent->layout()->indexOf(control) >= 0);
}

QRect rowRoom(const QWidget *control, const QRect &home)
{
    constexpr int Gap = 3; // pixels kept between two controls
    const QWidget *parent = control->parentWidget();
    const QList<QWidget *> siblings = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    int left = 0;
    int right = parent->width() - 1;
    int top = home.top();
    int bottom = home.bottom();
    for (const QWidget *other : siblings) {
        if (other == control || other->isWindow())
            continue;
        const QRect place = other->geometry();
        const int overlap = qMin(place.bottom(), home.bottom()) - qMax(place.top(), home.top()) + 1;
        if (overlap * 2 < qMin(place.height(), home.height()))
            continue; // above or below: not of this row
        if (place.right() < home.left())
            left = qMax(left, place.right() + 1 + Gap);
        else if (place.left() > home.right())
            right = qMin(right, place.left() - 1 - Gap);
        else
            return home; // lies over another control
        top = qMin(top, place.top());
        bottom = qMax(bottom, place.bottom());
    }
    QRect room(QPoint(qMin(left, home.left()), qMin(top, home.top())),
               QPoint(qMax(right, home.right()), qMax(bottom, home.bottom())));
    room &= parent->rect();
    for (const QWidget *other : siblings) {
        if (other == control || other->isWindow())
            continue;
        const QRect common = room & other->geometry();
        if (common.width() > 1 && common.height() > 1) {
            // Something above or below reaches into the row's height: the control's own.
            room.setTop(home.top());
            room.setBottom(home.bottom());
            break;
        }
    }
    for (const QWidget *other : siblings) {
        const QRect common = room & other->geometry();
        if (other != control && !other->isWindow() && common.width() > 1 && common.height() > 1)
            return home;
    }
    return room;
}

class TextFitter : public QObject
{
public:
    static constexpr char Name[] = "qk4710-text-fitter";

    TextFitter(QWidget *control) : QObject(control), m_control(control), m_base(control->font())
    {
        setObjectName(QLatin1String(Name));
    }

    qreal basePointSize() const { return m_base.pointSizeF(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && event->type() == QEvent::Paint)
            fit();
        // The event goes on to the control, which then draws with the font just set.
        return false;
    }

private:
    void fit()
    {
        // Placed anew by its window (a label that sizes itself): that is its place now.
        if (m_control->geometry() != m_fittedPlace)
            m_home = m_control->geometry();
        const QString text = roomOf(m_control).text;
        // Painted again with the same text in the same place: fitted already.
        if (text == m_fittedText && m_control->geometry() == m_fittedPlace)
            return;
        QFont font = m_base;
        qreal points = m_base.pointSizeF();
        if (!text.trimmed().isEmpty() && points > 0) {
            const QList<QRect> buttons = qobject_cast<const QLabel *>(m_control)
                                             ? buttonPlaces(m_control->window())
                                             : QList<QRect>();
            place(m_home);
            if (!fits(m_control, font, roomOf(m_control), buttons) && takesRoom(m_control)) {
                const QRect room = rowRoom(m_control, m_home);
                // To the right first, where the text keeps its start; then the whole room.
                QRect rightward = room;
                rightward.setLeft(m_home.left());
                for (const QRect &candidate : {rightward, room}) {
                    place(candidate);
                    if (fits(m_control, font, roomOf(m_control), buttons))
                        break;
                }
            }
            while (points > SmallestPoints && !fits(m_control, font, roomOf(m_control), buttons)) {
                points -= Step;
                font.setPointSizeF(points);
            }
        }
        m_fittedText = text;
        m_fittedPlace = m_control->geometry();
        if (font != m_control->font())
            m_control->setFont(font);
    }

    void place(const QRect &rect)
    {
        if (m_control->geometry() != rect)
            m_control->setGeometry(rect);
    }

    QWidget *m_control;
    QFont m_base;
    QRect m_home;
    QString m_fittedText;
    QRect m_fittedPlace;
};

// A list's font, drawn smaller where an entry would not show whole in its field: an editable
// list's field shows a longer text from the cursor, which stands at its end once an entry is
// picked ("CR>+<LF>"); the others cut it at the right.
class ListFitter : public QObject
{
public:
    static constexpr char Name[] = "qk4710-list-fitter";

    ListFitter(QComboBox *list) : QObject(list), m_list(list), m_base(list->font())
    {
        setObjectName(QLatin1String(Name));
    }

    qreal basePointSize() const { return m_base.pointSizeF(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_list && event->type() == QEvent::Paint)
            fit();
        return false;
    }

private:
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < m_list->count(); ++i)
            texts << m_list->itemText(i);
        return texts;
    }

    // The width the field gives a text, as Qt's field lays it out.
    int fieldWidth() const
    {
        if (const QLineEdit *edit = m_list->lineEdit()) {
            QStyleOptionFrame panel;
            panel.initFrom(edit);
            panel.lineWidth =
                edit->hasFrame()
                    ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit)
                    : 0;
            panel.midLineWidth = 0;
            panel.state |= QStyle::State_Sunken;
            const QRect contents =
                edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
            constexpr int EditMargin = 2; // QLineEdit's own, on either side
            return contents.marginsRemoved(edit->textMargins()).width() - 2 * EditMargin;
        }
        QStyleOptionComboBox option;
        option.initFrom(m_list);
        return m_list->style()
                   ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                    m_list)
                   .width() -
               2; // the label is drawn a pixel in at either side
    }

    bool fits(const QFont &font, const QStringList &texts, int width) const
    {
        const QFontMetricsF metrics(font);
        // A field that scrolls keeps a pixel for its cursor after the text.
        const qreal extra = m_list->lineEdit() ? 1 : 0;
        for (const QString &text : texts) {
            if (metrics.horizontalAdvance(text) + extra > width)
                return false;
        }
        return true;
    }

    void fit()
    {
        const QStringList texts = entries();
        const int width = fieldWidth();
        if (texts == m_fittedTexts && width == m_fittedWidth)
            return;
        m_fittedTexts = texts;
        m_fittedWidth = width;
        QFont font = m_base;
        qreal points = m_base.pointSizeF();
        while (points > SmallestPoints && !texts.isEmpty() && !fits(font, texts, width)) {
            points -= Step;
            font.setPointSizeF(points);
        }
        if (font != m_list->font())
            m_list->setFont(font);
    }

    QComboBox *m_list;
    QFont m_base;
    QStringList m_fittedTexts;
    int m_fittedWidth = -1;
};

template <typename Fitter> const Fitter *fitterOf(const QWidget *control)
{
    // By name: without a meta-object of its own, any helper object would pass for one.
    return static_cast<const Fitter *>(
        control->findChild<QObject *>(QLatin1String(Fitter::Name), Qt::FindDirectChildrenOnly));
}

} // namespace

void fitTexts(QWidget *window)
{
    QList<QWidget *> controls;
    for (QLabel *label : window->findChildren<QLabel *>())
        controls << label;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        controls << button;
    for (QWidget *control : std::as_const(controls)) {
        if (!fitterOf<TextFitter>(control))
            control->installEventFilter(new TextFitter(control));
    }
    for (QComboBox *list : window->findChildren<QComboBox *>()) {
        if (!fitterOf<ListFitter>(list))
            list->installEventFilter(new ListFitter(list));
    }
}

qreal givenPointSize(const QWidget *control)
{
    if (const auto *fitter = fitterOf<TextFitter>(control))
        return fitter->basePointSize();
    if (const auto *fitter = fitterOf<ListFitter>(control))
        return fitter->basePointSize();
    return control->font().pointSizeF();
}

} // namespace WindowSetup
