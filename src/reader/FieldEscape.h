#pragma once

#include <QString>

#include <optional>

// Escapes for texts of the fields: "\r", "\n", "\t", "\\" and "\xHH" (two hex digits).
// std::nullopt with why for an unknown or short escape.
std::optional<QString> unescapeField(const QString &text, QString *why);
// A field text for display: control characters as "\r", "\n", "\t" or "\xHH", "\" as "\\".
QString escapeField(const QString &text);
