#pragma once

#include <QString>

#include <optional>

class MSComm;

// The shared routines and module-level state used by every exchange with the reader.
namespace Module1 {

// The current connection, shown after "QK-4710 ON:"; empty at start. Only displayed.
inline QString comSetting;

// Set once the program is ending: operations that wait stop at their next pause, and the
// start-up does not enter the event loop.
inline bool programEnding = false;

// Waits ms milliseconds while the user interface stays alive: serves pending events at least
// once, then sleeps until the next event or the deadline. Nested handlers may lengthen it.
void Delay(int ms);

// Collects input from port until marker is in it or timeout ms pass, serving no events. The
// result is the reply from its third character on, or "" when the marker never came or the
// reply is shorter than three characters. std::nullopt when reading the port failed (the error
// is on the port). markerSeen, when given, tells whether the marker came at all (also in a reply
// shorter than three characters, such as a one-byte acknowledgement).
std::optional<QString> WaitReply(MSComm &port, const QString &marker, int timeout,
                                 bool *markerSeen = nullptr);

// The value of one hexadecimal digit; any other text gives 0.
short HexValue(const QString &digit);

} // namespace Module1
