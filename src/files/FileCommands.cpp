#include "app/frmMain.h"

// Scaffolding: the File menu commands come with the settings-file work.
void frmMain::mnufnew_Click() {}
void frmMain::mnufopen_Click() {}
void frmMain::mnufsave_Click() {}
void frmMain::mnuclose_Click() {}
void frmMain::mnufexit_Click() {}
bool frmMain::Form_Unload() { return true; }
