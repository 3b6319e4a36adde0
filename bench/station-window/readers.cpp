// The benchmark's virtual readers in a process of their own, so that their work is counted
// neither as the station's nor as the command line's.
//   bench-station-window-readers RATE,RATE,...
// Prints each reader's device on a line, then "ready". "reset" on the input puts every reader
// back at its own rate and answers "reset N", N the configurations taken so far; the end of
// the input ends it.
#include "VirtualReader.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RATE,RATE,...\n", argv[0]);
        return 2;
    }
    std::vector<qint32> rates;
    for (const QByteArray &rate : QByteArray(argv[1]).split(','))
        rates.push_back(rate.toInt());
    std::vector<std::unique_ptr<VirtualReader>> readers;
    for (const qint32 rate : rates) {
        readers.push_back(std::make_unique<VirtualReader>(rate));
        if (!readers.back()->isValid()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("%s\n", qPrintable(readers.back()->devicePath()));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "reset")
            continue;
        int taken = 0;
        for (size_t i = 0; i < readers.size(); ++i) {
            readers[i]->setBaud(rates[i]);
            readers[i]->clearReceived(); // the log of a run is not kept for the next
            taken += readers[i]->configurationCount();
        }
        std::printf("reset %d\n", taken);
        std::fflush(stdout);
    }
    return 0;
}
