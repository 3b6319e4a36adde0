// libFuzzer target for the receive decoder: the input is split into reads in either mode, with
// the decoder's state carried across them as the receive handler carries it.
#include "reader/ReceiveDecoder.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// What one read must give in hex mode.
QString hexOf(const uint8_t *b, size_t n)
{
    QString s;
    for (size_t i = 0; i < n; ++i)
        s += QString::number(b[i], 16).toUpper() + QLatin1Char(' ');
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const codePages[] = {"GBK", "Big5", "Shift_JIS", "no-such-code-page"};
    if (size == 0)
        return 0;
    ReceiveDecoder decoder(codePages[data[0] % 4]);
    size_t pos = 1;
    QByteArray textStream; // the text-mode bytes, in order
    QString textOut;       // what the text-mode reads gave
    QString out;
    while (pos < size) {
        // Control byte: bit 7 = hex mode, bits 0..6 = read length.
        const uint8_t control = data[pos++];
        const bool hex = control & 0x80;
        const size_t length = std::min<size_t>(control & 0x7F, size - pos);
        const QByteArrayView read(reinterpret_cast<const char *>(data + pos), qsizetype(length));
        const bool waitingBefore = decoder.leadWaiting;
        const unsigned char leadBefore = decoder.leadByte;
        const qsizetype before = out.size();
        decoder.decode(read, hex, out);
        const QStringView added = QStringView(out).mid(before);
        if (hex) {
            check(added == hexOf(data + pos, length));
            check(decoder.leadWaiting == waitingBefore && decoder.leadByte == leadBefore);
        } else {
            // At most one character per byte (a pair gives one, surrogates aside), and a lead
            // waits only after a byte of 0x80 or above.
            check(added.size() <= qsizetype(length) + 1);
            if (decoder.leadWaiting && length > 0)
                check(decoder.leadByte >= 0x80 && decoder.leadByte == data[pos + length - 1]);
            textStream.append(read);
            textOut.append(added);
        }
        pos += length;
    }
    check(out.isValidUtf16());
    // A pair joins across reads and across hex reads between them: the text-mode bytes give
    // the same text in one read as split up.
    ReceiveDecoder whole(codePages[data[0] % 4]);
    QString wholeOut;
    whole.decode(textStream, false, wholeOut);
    check(wholeOut == textOut);
    check(whole.leadWaiting == decoder.leadWaiting);
    return 0;
}
