// Kept apart: the kernel's termios2 header clashes with the C library's <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace quvarin::serial {

// Sets a rate that has no B-constant; the other settings stay as they are.
bool setCustomBaudRate(int fd, int rate)
{
    struct termios2 tio;
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_ispeed = unsigned(rate);
    tio.c_ospeed = unsigned(rate);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

} // namespace quvarin::serial
