/*
 * Stands in for the program's prompts, playing back queued answers in the order they were added
 * and recording each request.
 */
#include "support/ScriptedPrompts.h"

ScriptedPrompts::ScriptedPrompts()
{
    Prompts::install(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    Prompts::install(nullptr);
}

Prompts::Answer ScriptedPrompts::ask(const QString &text, const QString &title, Buttons buttons,
                                     Icon icon)
{
    Asked entry{text, title, buttons, icon};
    Answer a;
    if (!m_answers.isEmpty()) {
        a = m_answers.takeFirst();
    } else {
        // Recorded, not failed here: a test finds the flag in asked.
        entry.unexpected = true;
        a = (buttons == Buttons::Ok || buttons == Buttons::OkCancel) ? Answer::Ok : Answer::Yes;
    }
    asked.append(entry);
    return a;
}

QString ScriptedPrompts::openFileName(const FileRequest &request)
{
    openRequests.append(request);
    // Open and save dialogs draw on one queue, so names must be scripted in the order the dialogs
    // come.
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

QString ScriptedPrompts::saveFileName(const FileRequest &request)
{
    saveRequests.append(request);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}
