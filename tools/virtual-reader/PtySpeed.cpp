// Kept apart: <asm/termbits.h> clashes with <termios.h>.
#include "PtySpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

qint32 ptyLineSpeed(int fd)
{
    struct termios2 tio
    {
    };
    if (fd < 0 || ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return qint32(tio.c_ospeed);
}
