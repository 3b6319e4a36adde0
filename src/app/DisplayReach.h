#pragma once

// Qt ends the program with an abort and advice to reinstall when no platform plugin reaches
// its display (DISPLAY naming no X server, WAYLAND_DISPLAY naming no socket). While the
// application object is made, this catches that end, says in one line which display could not
// be reached and exits with status 1. Other messages of that time are kept back and printed
// once the application stands.
namespace DisplayReach {

class Guard
{
public:
    Guard();  // before QApplication
    ~Guard(); // after it: nothing went wrong
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

} // namespace DisplayReach
