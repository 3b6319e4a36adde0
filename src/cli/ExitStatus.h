#pragma once

// The program's exit statuses, and the one rule that gives find, write and monitor theirs,
// with one port or many.
namespace ExitStatus {

inline constexpr int Ok = 0;
inline constexpr int NotFound = 1;      // nothing done: no reader answered
inline constexpr int Usage = 2;         // bad subcommand, option or value
inline constexpr int BadFile = 3;       // a setting file cannot be read (or is none) or written
inline constexpr int NotWritten = 4;    // nothing done: not acknowledged, not confirmed, mismatch
inline constexpr int SerialError = 5;   // nothing done: a port could not be used
inline constexpr int SomeFailed = 6;    // some ports done, some failed
inline constexpr int Output = 7;        // the output could not be written, or was closed
inline constexpr int NotRecorded = 8;   // every counted port done, a result not on record
inline constexpr int Interrupted = 130; // Ctrl+C (SIGINT) before the work was done

// When signal stopped the work before it was done.
constexpr int signalled(int signal)
{
    return 128 + signal;
}
constexpr bool isSignalled(int status)
{
    return status > 128;
}

// What became of one port that counts.
enum class Outcome
{
    Done,
    NoReader,   // no reader answered
    NotWritten, // not acknowledged, not confirmed, or a monitor mismatch
    Unusable,   // absent when named, busy, denied, vanished
};

struct Tally
{
    int done = 0;
    int noReader = 0;
    int notWritten = 0;
    int unusable = 0;

    constexpr void add(Outcome outcome)
    {
        switch (outcome) {
        case Outcome::Done:
            ++done;
            break;
        case Outcome::NoReader:
            ++noReader;
            break;
        case Outcome::NotWritten:
            ++notWritten;
            break;
        case Outcome::Unusable:
            ++unusable;
            break;
        }
    }
    constexpr int failed() const { return noReader + notWritten + unusable; }
    // The rule, as RuleText tells it.
    constexpr int status() const
    {
        if (done > 0)
            return failed() > 0 ? SomeFailed : Ok;
        if (unusable > 0)
            return SerialError;
        if (notWritten > 0)
            return NotWritten;
        return NotFound;
    }
};

// The rule in words, as --help, the manual page and the README give it.
inline constexpr char RuleText[] =
    "Exit status: 0 every counted port done; 6 some done, some failed; nothing done: 5 if any\n"
    "port could not be used (absent when named, busy, denied, vanished), else 4 if any write was\n"
    "not acknowledged or not confirmed (or a monitor mismatch), else 1 (no reader answered);\n"
    "2 bad usage; 3 a setting file could not be read or written; 7 the output could not be\n"
    "written (standard output closed, too); 8 every counted port done, but a result could not\n"
    "be recorded; 128+n when signal n stopped the work (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP). A\n"
    "port named with --port always counts; ports that --all or watch only looked at and found\n"
    "empty do not.\n";

} // namespace ExitStatus
