#pragma once

// The program's exit statuses.
namespace ExitStatus {
inline constexpr int Ok = 0;
inline constexpr int NotFound = 1;      // no reader answered
inline constexpr int Usage = 2;         // bad subcommand, option or value
inline constexpr int BadFile = 3;       // the setting file cannot be read or is not one
inline constexpr int NotWritten = 4;    // no acknowledgement, no answer at the new rate, mismatch
inline constexpr int SerialError = 5;   // busy, no access, vanished
inline constexpr int SomeFailed = 6;    // many ports: some succeeded, some failed
inline constexpr int Output = 7;        // standard output or standard error could not be written
inline constexpr int Interrupted = 130; // Ctrl+C or SIGTERM before the work was done
} // namespace ExitStatus
