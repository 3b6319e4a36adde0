// Feeds arbitrary file contents to the setting file reader: join the lines, decode, and check
// that whatever is accepted is something the settings window can take.
#include "reader/SetFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkField(const QString &field)
{
    check(field.size() <= 7);
    for (QChar c : field)
        check(c.unicode() <= 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = SetFile::joinLines(content);
    check(text.size() <= qsizetype(size));
    check(!text.contains(u'\r') && !text.contains(u'\n'));

    QString why;
    const std::optional<SetFile::Decoded> d = SetFile::decode(text, &why);
    if (!d) {
        check(!why.isEmpty());
        return 0;
    }
    check(text.size() == 101 || text.size() == 102);
    check(d->baudIndex >= 0 && d->baudIndex <= 9);
    check(d->delimiterIndex >= 0 && d->delimiterIndex <= 3);
    check(d->formCharIndex >= 0 && d->formCharIndex <= 15);
    check(d->charCountIndex >= 0 && d->charCountIndex <= 15);
    checkField(d->prefix);
    checkField(d->postfix);
    checkField(d->onRemove);
    return 0;
}
