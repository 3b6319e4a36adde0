#pragma once

#include <QtGlobal>

class QWidget;

namespace WindowSetup {

// Draws a label's or button's text in a smaller size of its face when it would not fit its
// control at the fonts of this machine (another CJK face, a larger desktop font, a higher dpi):
// the window keeps its size and every place, and no text is cut, spills out of the window or
// lies under a button. A label or choice first takes the free room of its row. A list is drawn
// smaller where one of its entries would not show whole in its field. Every label, button and
// list of window, now and whatever text it gets later.
void fitTexts(QWidget *window);

// The point size the control's window gives it, before any fitting.
qreal givenPointSize(const QWidget *control);

} // namespace WindowSetup
