#pragma once

namespace WindowSetup {

// Screen readers read a menu entry as it is shown: "Search Device(&S&D)" is drawn with S and
// D underlined and read "Search Device(SD)", not with the second & that Qt's own entry keeps.
// Installed once for the whole program.
void nameMenuEntriesAsShown();

} // namespace WindowSetup
