#include "app/frmMain.h"

// Scaffolding: the receive display comes with its own work.
void frmMain::Option3_Click() {}
void frmMain::Option4_Click() {}
void frmMain::MSComm1_OnComm() {}
