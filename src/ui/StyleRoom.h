#pragma once

class QWidget;

namespace WindowSetup {

// Keeps every mark of a window's lists, radio buttons and check boxes visible, whatever the
// style and palette of the desktop: an editable list whose style draws nothing at its
// specified height (Adwaita needs 29 pixels for the arrow and frame) grows downwards as far as
// the control below allows; a radio button or check box whose empty mark would be drawn faint
// (Fusion with a dark palette) gets a contrasting fill for it. Looked at again when the
// style or palette changes.
void keepMarksVisible(QWidget *window);

} // namespace WindowSetup
