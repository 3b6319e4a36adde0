#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <array>

// What the reader speaks, written once: the lists, the search, Write, the setting files and the
// command line take their rates, codes and pauses from here. Rates is full: the command carries
// a rate as its position, one decimal digit after a 0 ("00" to "09"), so there is no eleventh
// (the static_assert below). Changing a rate or the search order changes these tables; the
// manual page and the bash completion list the rates by hand, and a test holds them to these.
namespace Protocol {

// The rates in the order of the baud lists; an entry's position is its baud code in the
// command (0 = "9600").
inline constexpr std::array<const char *, 10> Rates = {"9600", "300",   "600",   "1200",  "2400",
                                                       "4800", "19200", "38400", "57600", "115200"};
inline constexpr int RateCount = int(Rates.size());

// The automatic search: its rates in the order tried, as positions in Rates, each on the COM
// numbers 1..PortCount.
inline constexpr std::array<int, RateCount> SearchSlots = {0, 3, 6, 8, 9, 7, 5, 4, 2, 1};
inline constexpr int PortCount = 4;

// The command writes the baud code in decimal digits ("09"), so an eleventh rate would be
// written as 0x10; the setting files read it as one digit.
static_assert(RateCount <= 10, "a baud code is one decimal digit");
// The search tries every rate, each once.
inline constexpr bool searchTriesEveryRateOnce()
{
    std::array<bool, RateCount> seen{};
    for (const int code : SearchSlots) {
        if (code < 0 || code >= RateCount || seen[code])
            return false;
        seen[code] = true;
    }
    return true;
}
static_assert(searchTriesEveryRateOnce(), "SearchSlots must hold each baud code once");

// Every exchange runs at no parity, 8 data bits, 1 stop bit.
inline constexpr QLatin1StringView LineSuffix(",n,8,1");

// The rate text of a baud code (a position in Rates); empty when there is none.
inline QString rateText(int code)
{
    return code >= 0 && code < RateCount ? QString::fromLatin1(Rates[code]) : QString();
}
// The baud code of a rate given as a number; -1 when the reader has no such rate.
inline int rateCode(qint32 baud)
{
    for (int code = 0; code < RateCount; ++code)
        if (QByteArrayView(Rates[code]).toInt() == baud)
            return code;
    return -1;
}
// The line settings text for a baud code, "9600,n,8,1".
inline QString lineSettings(int code)
{
    return rateText(code) + LineSuffix;
}

// The two identification requests and the marker their answer must hold.
struct Identification
{
    QByteArrayView request;
    char marker;
    int pauseMs;   // between opening the port and sending
    int timeoutMs; // for the answer
};
inline constexpr Identification SearchIdentification{QByteArrayView("\x1b\x00\x0d", 3), '0', 10,
                                                     800};
inline constexpr Identification ManualIdentification{QByteArrayView("\x1b\x01\x0d", 3), '1', 100,
                                                     800};

// The configuration command: CommandLength bytes, as text every byte two hex digits and a
// blank. It opens with these bytes; the baud code is byte BaudCodeByte (from 0).
inline constexpr QByteArrayView CommandOpening("\x1b\x1d\x00\x10\x1d", 5);
// The opening as the command text writes it: "1b 1d 00 10 1d ".
inline QString commandOpeningText()
{
    return QString::fromLatin1(CommandOpening.toByteArray().toHex(' ')) + QLatin1Char(' ');
}
inline constexpr int CommandLength = 34;
inline constexpr int BaudCodeByte = 5;

// The reader confirms a command with this byte, within AckTimeoutMs.
inline constexpr char AckByte = char(0xAA);
inline constexpr int AckTimeoutMs = 300;

// The settings' lists and fields as the command codes them.
inline constexpr std::array<const char *, 4> Delimiters = {"<CR>+<LF>", "<CR>", "<LF>", "<TAB>"};
inline constexpr int FormCharacterCount = 16; // form character 0..15
inline constexpr int MaxCharacterCount = 16;  // number of characters 1..16
inline constexpr int FieldLimit = 7;          // prefix, postfix, on-remove: at most 7 characters

// The serial port's error numbers, as the classic communications control numbers them.
enum Error
{
    NoError = 0,
    InvalidPropertyValue = 380, // Settings text that cannot be parsed, InputMode not 0/1
    PortOpenNow = 8000,         // CommPort changed while the port is open
    PortInvalid = 8002,         // no device for this port number
    PortAlreadyOpen = 8005,     // open already, or the device is held by another program
    NoAccess = 8010,            // permission denied, or the device refused to open
    SetCommStateFailed = 8015,  // the line settings were refused by the device
    PortNotOpen = 8018,         // read or write on a closed port
    ReadFailed = 8020,          // the device failed while reading
    WriteFailed = 8021,         // the device failed or stalled while writing
};

} // namespace Protocol
