/*
 * A font set on a hidden text box reaches its document only at the next show. setBoxFont puts one
 * event filter on the box, which swallows the font change and remembers it. The show then hands
 * over the font the box has by that time, so of several changes while hidden the document lays out
 * the last alone.
 */
#include "ui/BoxFont.h"
#include "ui/TwipsFonts.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVariant>

namespace {

class DocumentFontOnShow final : public QObject
{
public:
    explicit DocumentFontOnShow(QPlainTextEdit *box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::FontChange && !m_box->isVisible()) {
            m_pending = true;
            return true; // the document follows when the box is shown
        }
        if (event->type() == QEvent::Show && m_pending) {
            m_pending = false;
            m_box->document()->setDefaultFont(m_box->font());
            m_box->updateGeometry();
        }
        return false;
    }

private:
    QPlainTextEdit *m_box;
    bool m_pending = false;
};

} // namespace

void setBoxFont(QPlainTextEdit *box, const QFont &font)
{
    static const char *const Watched = "qk4710DocumentFontOnShow";
    // The filter must be in place before setFont, whose FontChange it catches; the property keeps
    // later calls from adding another.
    if (!box->property(Watched).toBool()) {
        box->setProperty(Watched, true);
        box->installEventFilter(new DocumentFontOnShow(box));
    }
    box->setFont(font);
}

void setUpTextArea(QPlainTextEdit *box, const char *name, const QFont &font)
{
    box->setObjectName(QLatin1String(name));
    setBoxFont(box, font);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->viewport()->setCursor(Qt::IBeamCursor);
    placeTwips(box, 360, 960, 6255, 2535);
    box->hide();
}
