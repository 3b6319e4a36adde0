// The reference for the command line's start: a bare Qt Core program that prints a version.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("bare 1.0\n");
    return 0;
}
