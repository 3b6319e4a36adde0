#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// Turns the bytes of one read into display text: hexadecimal byte values, or text in which a
// byte of 0x80 or above leads a double-byte character of the code page. A lead byte that ends
// one read waits here for its trail byte from the next read in text mode; hex-mode reads leave
// it waiting. Nothing in here fails: a pair that forms no character gives U+FFFD.
class ReceiveDecoder
{
public:
    // codePage names the double-byte code page as Qt knows it ("GBK", "Big5", "Shift_JIS").
    // An unknown name decodes every pair as U+FFFD.
    explicit ReceiveDecoder(QByteArrayView codePage = "GBK");

    bool leadWaiting = false;
    unsigned char leadByte = 0;

    // Forgets a lead byte waiting for its trail: the next bytes come from another stream.
    void reset()
    {
        leadWaiting = false;
        leadByte = 0;
    }

    // Appends the text of one read to out.
    void decode(QByteArrayView bytes, bool hex, QString &out);

    // The character of lead byte lead (0x80..0xFF) and trail byte trail; U+FFFD when the pair
    // forms no single character in the code page.
    QString doubleByteCharacter(unsigned char lead, unsigned char trail) const;

    QByteArray codePage() const { return m_codePage; }

    struct PairTable;

private:
    void appendPair(unsigned char lead, unsigned char trail, QString &out) const;

    QByteArray m_codePage;
    std::shared_ptr<const PairTable> m_table; // built on the first pair, shared per code page
};
