#pragma once

#include "ui/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

// Prompts for tests: answers come from a script, every question is recorded. Installed for its
// lifetime. A question with no scripted answer gets the first button (Ok or Yes) and is marked
// unexpected; a file dialog with none is cancelled.
class ScriptedPrompts : public Prompts
{
public:
    struct Asked
    {
        QString text;
        QString title;
        Buttons buttons;
        Icon icon;
        bool unexpected = false;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    void answer(Answer a) { m_answers.append(a); }
    void fileName(const QString &name) { m_fileNames.append(name); }

    QList<Asked> asked;
    QList<FileRequest> openRequests;
    QList<FileRequest> saveRequests;

    Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    QString openFileName(const FileRequest &request) override;
    QString saveFileName(const FileRequest &request) override;

    int pendingAnswers() const { return int(m_answers.size()); }

private:
    QList<Answer> m_answers;
    QStringList m_fileNames;
};
