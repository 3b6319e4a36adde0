#pragma once

#include "MainControls.h"
#include "VirtualReader.h"
#include "app/frmMain.h"
#include "comm/MSComm.h"

#include <cstdio>

// What the receive benchmarks feed: the main window in its RS232 view, its port open at
// 115200 baud on a virtual reader that answers nothing. False, with the reason printed, when
// the pseudo-terminal or the port cannot be had.
inline bool openReceiveView(frmMain &w, VirtualReader &reader)
{
    const MainControls ui(w);
    if (!reader.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal for the virtual reader\n");
        return false;
    }
    reader.setBehaviour(VirtualReader::Behaviour::Silent);
    w.show();
    w.mnurs_Click(); // the RS232 view, in "Ascii dispaly"
    ui.MSComm1->setCommDevice(reader.devicePath());
    ui.MSComm1->setSettings(QStringLiteral("115200,n,8,1"));
    if (!ui.MSComm1->setPortOpen(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(ui.MSComm1->errorDescription()));
        return false;
    }
    return true;
}
