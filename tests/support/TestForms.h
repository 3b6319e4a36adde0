#pragma once

#include "app/frmMain.h"
#include "comm/Module1.h"
#include "config/frmsetting.h"
#include "link/Frmmsg1.h"
#include "link/form2.h"
#include "link/frmmsg.h"
#include "reader/SettingsState.h"
#include "ui/Forms.h"

// The main window registered as loaded, without its start-up (question and search), for tests
// of the windows and commands that reach it.
inline frmMain &mainWindowWithoutStartUp()
{
    QPointer<frmMain> &slot = Forms::slot<frmMain>();
    if (!slot)
        slot = new frmMain();
    return *slot;
}

// A window loaded by its name ("frmsetting", "form2", "frmmsg", "Frmmsg1"), the main window
// loaded too; any other name is the main window.
inline QWidget *formNamed(const QString &name)
{
    frmMain &main = mainWindowWithoutStartUp();
    if (name == u"frmsetting")
        return &Forms::get<frmsetting>();
    if (name == u"form2")
        return &Forms::get<form2>();
    if (name == u"frmmsg")
        return &Forms::get<frmmsg>();
    if (name == u"Frmmsg1")
        return &Forms::get<Frmmsg1>();
    return &main;
}

// Every window gone and the lasting state back to the start.
inline void resetLink()
{
    Forms::destroy<Frmmsg1>();
    Forms::destroy<frmmsg>();
    Forms::destroy<form2>();
    Forms::destroy<frmsetting>();
    Forms::destroy<frmMain>();
    Module1::comSetting.clear();
    resetSettingsState();
}
