#pragma once

#include <QLocale>
#include <QString>

// The language of the windows. The program's own texts are translated by
// translations/qk4710-utility_<name>.ts (compiled in as :/i18n/qk4710-utility_<name>.qm), Qt's
// own (Yes, No, the file dialog) by Qt's qtbase_<name>.qm of the system.
namespace Translations {

// Loads both for the first of the locale's UI languages that has a translation of the
// program, in place of any loaded before. A language is found by its own name (zh_HK), then
// by its script's usual locale (zh_HK and zh_MO are written in Traditional characters: zh_TW;
// zh_SG in Simplified: zh_CN), then by the language alone (zh). English, the texts' own
// language, and C end the search: nothing is loaded. Returns the name of the translation
// loaded ("zh_TW"), or an empty text. The program calls it once, before its first window,
// with QLocale::system() (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
QString install(const QLocale &locale);

// The name of the translation loaded by install(), or an empty text.
QString installed();

// Whether the windows are shown in Chinese in Traditional characters.
bool traditionalChinese();

} // namespace Translations
