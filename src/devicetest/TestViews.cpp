#include "app/frmMain.h"

// Scaffolding: the test views come with the settings-window work.
void frmMain::mnuset_Click() {}
void frmMain::mnurs_Click() {}
void frmMain::mnukeybo_Click() {}
void frmMain::Command1_Click() {}
void frmMain::LeaveTestViews() {}
