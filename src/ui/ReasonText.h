#pragma once

#include "reader/Reason.h"

#include <QString>

// A reason of the reader layer (a file that could not be read or written) in the windows'
// language.
QString reasonText(const Reason &reason);
