/*
 * Hangs a helper on each editable list, radio button and check box of a window. The helper looks
 * at its control once when created, then again whenever its event filter sees that control's style
 * or palette change. Lists are resized; buttons are test-drawn into an image and get another Base
 * colour if the result is too flat. Heights are recorded when the helpers are created, so the
 * controls must be placed before keepMarksVisible runs.
 */
#include "ui/StyleRoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace WindowSetup {

namespace {

// Lightness apart (0..255) of the lightest and darkest pixels of a mark still seen.
constexpr int Visible = 24;
constexpr int Gap = 2; // kept free above the control below

// How far the lightest and darkest pixels of the empty mark lie apart, as the style draws it.
int markContrast(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // Measured unchecked, without focus or hover, so that a tick or highlight cannot mask a faint
    // empty mark.
    option.state |= QStyle::State_Off;
    option.state &= ~(QStyle::State_On | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const bool radio = qobject_cast<const QRadioButton *>(button);
    const QRect mark = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    // Without an indicator area there is nothing to judge: 255 passes as full contrast.
    if (mark.isEmpty())
        return 255;
    // Two pixels of window colour surround the mark, so a mark of one flat colour still contrasts
    // with its background.
    QImage image(mark.size() + QSize(4, 4), QImage::Format_RGB32);
    image.fill(option.palette.color(QPalette::Window));
    {
        QPainter painter(&image);
        option.rect = QRect(QPoint(2, 2), mark.size());
        button->style()->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton
                                             : QStyle::PE_IndicatorCheckBox,
                                       &option, &painter, button);
    }
    int lowest = 255;
    int highest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int lightness = qGray(image.pixel(x, y));
            lowest = qMin(lowest, lightness);
            highest = qMax(highest, lightness);
        }
    }
    return highest - lowest;
}

void keepMarkVisible(QAbstractButton *button)
{
    // Start from the desktop's own colours, then brighten (or darken) the mark's fill.
    button->setPalette(QPalette());
    if (markContrast(button) >= Visible)
        return;
    QPalette palette = button->palette();
    const QColor window = palette.color(QPalette::Window);
    const bool dark = window.lightness() < 128;
    // A window grey of 53 gives a fill of about 117.
    palette.setColor(QPalette::Base, dark ? window.lighter(220) : window.darker(160));
    button->setPalette(palette);
}

// An editable list the style cannot draw at its height grows into the free room below it.
void keepListDrawable(QComboBox *list, int specifiedHeight)
{
    // With a specified height of 21, a wanted 29 and a neighbour starting 26 pixels below the
    // list's top, the list gets 26 - 2 = 24. A neighbour at 22 would leave 20, which is raised to
    // 21 after the loop: the list never gets lower than specified.
    int height = qMax(specifiedHeight, list->minimumSizeHint().height());
    const QWidget *parent = list->parentWidget();
    const QRect place(list->pos(), QSize(list->width(), specifiedHeight));
    for (const QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo() gives the right answer even before the window is shown.
        if (sibling == list || !sibling->isVisibleTo(parent))
            continue;
        const QRect other = sibling->geometry();
        const bool across = other.left() < place.right() && other.right() > place.left();
        if (across && other.top() >= place.bottom())
            height = qMin(height, other.top() - place.top() - Gap);
    }
    height = qMax(height, specifiedHeight);
    if (list->height() != height)
        list->resize(list->width(), height);
}

class MarkKeeper : public QObject
{
public:
    // The height is stored before look() can enlarge the list, so a later style that needs less
    // lets it shrink back.
    MarkKeeper(QWidget *control) : QObject(control), m_control(control), m_height(control->height())
    {
        look();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_control && !m_looking &&
            (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
            look();
        return false;
    }

private:
    void look()
    {
        // setPalette() sends PaletteChange to the control at once; the flag stops the filter from
        // starting another look inside this one.
        m_looking = true;
        if (auto *list = qobject_cast<QComboBox *>(m_control))
            keepListDrawable(list, m_height);
        else if (auto *button = qobject_cast<QAbstractButton *>(m_control))
            keepMarkVisible(button);
        m_looking = false;
    }

    QWidget *m_control;
    int m_height; // as the window placed it
    bool m_looking = false;
};

} // namespace

void keepMarksVisible(QWidget *window)
{
    QList<QWidget *> controls;
    for (QComboBox *list : window->findChildren<QComboBox *>()) {
        if (list->isEditable())
            controls << list;
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QRadioButton *>(button) || qobject_cast<QCheckBox *>(button))
            controls << button;
    }
    for (QWidget *control : std::as_const(controls))
        control->installEventFilter(new MarkKeeper(control));
}

} // namespace WindowSetup
