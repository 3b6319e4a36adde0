#pragma once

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

// SimSun where installed, else a CJK-capable font of this system.
inline QFont simSun(qreal pointSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN"),
                   QStringLiteral("Sans Serif")});
    // Without any of them fontconfig would take SimSun for a serif face (DejaVu Serif).
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize);
    return f;
}

inline QFont msSansSerif(qreal pointSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
    f.setPointSizeF(pointSize);
    return f;
}
