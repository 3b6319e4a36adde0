#pragma once

#include "app/Forms.h"
#include "app/frmMain.h"

// The main window registered as loaded, without its start-up (question and search), for tests
// of the windows and commands that reach it.
inline frmMain &mainWindowWithoutStartUp()
{
    QPointer<frmMain> &slot = Forms::slot<frmMain>();
    if (!slot)
        slot = new frmMain();
    return *slot;
}
