#pragma once

class QWidget;

namespace WindowSetup {

// Draws a label's or button's text in a smaller size of its face when it would not fit its
// control at the fonts of this machine (another CJK face, a larger desktop font, a higher dpi):
// the window keeps its size and every place, and no text is cut, spills out of the window or
// lies under a button. Every label and button of window, now and whatever text it gets later.
void fitTexts(QWidget *window);

} // namespace WindowSetup
