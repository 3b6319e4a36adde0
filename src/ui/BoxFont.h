#pragma once

class QFont;
class QPlainTextEdit;

// Gives a text box its font. A box's document lays itself out again at every font change,
// which loads that font at once; for a box that is hidden (the test views' boxes at start)
// the document takes the font when the box is first shown, before it is drawn. The box's own
// font() is the given one from the start.
void setBoxFont(QPlainTextEdit *box, const QFont &font);

// A box of the main window's text area (the holder and the test views' boxes share its place):
// named, with its font, a vertical scroll bar always shown, the text cursor, and hidden.
void setUpTextArea(QPlainTextEdit *box, const char *name, const QFont &font);
