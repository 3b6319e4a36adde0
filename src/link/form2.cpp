#include "link/form2.h"

// Scaffolding: the window comes with the device-link work.
form2::form2() { setObjectName(QStringLiteral("form2")); setWindowTitle(QStringLiteral("User Setting")); }

void form2::Form_Load() {}
