/*
 * Shrinks the font of labels and buttons until their text fits, using a helper that filters each
 * control's events. On a paint event, before the control draws, the helper works out the text's
 * room, measures the ink at falling sizes and sets the first font that fits. Each search starts
 * from the font the control had when its helper was created, so fonts must be set before fitTexts
 * runs. The last text and room size are remembered, so ordinary repaints cost no new search.
 */
#include "ui/TextFit.h"
#include "ui/WindowSetup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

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

class TextFitter : public QObject
{
public:
    static constexpr char Name[] = "qk4710-text-fitter";

    TextFitter(QWidget *control) : QObject(control), m_control(control), m_base(control->font())
    {
        setObjectName(QLatin1String(Name));
    }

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
        const Room room = roomOf(m_control);
        // Painted again with the same text in the same room: fitted already.
        if (room.text == m_fittedText && room.rect.size() == m_fittedSize)
            return;
        // Remembered before setFont(), whose repaint then finds the same text and size and ends
        // here instead of searching again.
        m_fittedText = room.text;
        m_fittedSize = room.rect.size();
        // Starting from the base font rather than the current one lets a shorter text return to
        // full size.
        QFont font = m_base;
        qreal points = m_base.pointSizeF();
        // A font sized in pixels reports -1 points and is left as it is; blank text gets the base
        // font back.
        if (!room.text.trimmed().isEmpty() && points > 0) {
            const QList<QRect> buttons = qobject_cast<const QLabel *>(m_control)
                                             ? buttonPlaces(m_control->window())
                                             : QList<QRect>();
            while (points > SmallestPoints && !fits(m_control, font, room, buttons)) {
                points -= Step;
                font.setPointSizeF(points);
            }
        }
        if (font != m_control->font())
            m_control->setFont(font);
    }

    QWidget *m_control;
    QFont m_base;
    QString m_fittedText;
    // Starts invalid (-1, -1), so the first paint is not mistaken for a fitted one even when the
    // text is empty.
    QSize m_fittedSize;
};

} // namespace

// May be called again after controls are added: those that already have a fitter keep it and its
// base font.
void fitTexts(QWidget *window)
{
    QList<QWidget *> controls;
    for (QLabel *label : window->findChildren<QLabel *>())
        controls << label;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        controls << button;
    for (QWidget *control : std::as_const(controls)) {
        // By name: without a meta-object of its own, any helper object would pass for one.
        if (!control->findChild<QObject *>(QLatin1String(TextFitter::Name),
                                           Qt::FindDirectChildrenOnly))
            control->installEventFilter(new TextFitter(control));
    }
}

} // namespace WindowSetup
