#pragma once

#include <functional>

// Ends the program at once: every window goes without running its own closing steps and the
// serial port closes. Exit and the closing of the main window (files/FileMenu.cpp) end here.
void EndProgram();

// Tests replace the ending to observe it; an empty function restores it.
void setEndProgram(std::function<void()> end);
