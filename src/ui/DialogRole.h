#pragma once

class QWidget;

namespace WindowSetup {

// A screen reader meets window as a dialog, as it meets a QDialog. Qt reads a plain widget of
// the dialog kind (modeless, kept above its owner) as a panel of no kind ("filler").
void readAsDialog(QWidget *window);

} // namespace WindowSetup
