#pragma once

#include <QtGlobal>

// The output speed set on the terminal behind fd, in baud, exactly (also for speeds without
// a B constant); 0 when it cannot be read.
qint32 ptyLineSpeed(int fd);
