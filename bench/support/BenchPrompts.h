#pragma once

#include "ui/Prompts.h"

// A message box would stop a benchmark: every question is answered OK at once and counted, so
// a run can tell whether something was asked (an error, an overflow).
class BenchPrompts final : public Prompts
{
public:
    int asked = 0;
    Answer ask(const QString &, const QString &, Buttons, Icon) override
    {
        ++asked;
        return Answer::Ok;
    }
    QString openFileName(const FileRequest &) override { return {}; }
    QString saveFileName(const FileRequest &) override { return {}; }
};
