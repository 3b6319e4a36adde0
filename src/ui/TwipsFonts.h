#pragma once

#include "ui/Translations.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

// Window layouts are given in twips; 15 twips make one pixel at 96 dpi.
constexpr int twips(int t)
{
    return (t + 7) / 15;
}

inline void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// The faces that draw Chinese, SimSun's first, as this system may have them; in Traditional
// Chinese windows those of Noto CJK and AR PL made for it (TC, TW), whose characters have the
// forms its readers know.
inline QStringList chineseFaces()
{
    const bool traditional = Translations::traditionalChinese();
    return {QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),
            QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("WenQuanYi Zen Hei"),
            traditional ? QStringLiteral("Noto Sans CJK TC") : QStringLiteral("Noto Sans CJK SC"),
            traditional ? QStringLiteral("AR PL UMing TW") : QStringLiteral("AR PL UMing CN")};
}

// SimSun where installed, else a CJK-capable font of this system.
inline QFont simSun(qreal pointSize)
{
    QFont f;
    f.setFamilies(chineseFaces() << QStringLiteral("Sans Serif"));
    // Without any of them fontconfig would take SimSun for a serif face (DejaVu Serif).
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    return f;
}

inline QFont msSansSerif(qreal pointSize)
{
    QFont f;
    // Chinese characters (received, typed) in the Chinese faces.
    f.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}
                  << chineseFaces() << QStringLiteral("Sans Serif"));
    f.setPointSizeF(pointSize);
    return f;
}
