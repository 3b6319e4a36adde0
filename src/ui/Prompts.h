#pragma once

#include <QString>

// The one seam for modal message boxes and file dialogs. Production shows Qt's dialogs;
// tests install scripted answers and check what was asked.
class Prompts
{
public:
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Icon
    {
        None,
        Information,
        Exclamation,
        Critical,
        Question
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No,
        Dismissed // a box of several buttons closed with Escape or its close button
    };

    struct FileRequest
    {
        QString title;
        QString filter;        // Qt form: "setting file(*.set)"
        QString directory;     // where the dialog starts; empty: the dialog's default
        QString defaultSuffix; // added to a name typed without one (save only)
    };

    virtual ~Prompts() = default;

    // An empty title shows the application's title. A box with OK alone answers Ok however
    // it is closed.
    virtual Answer ask(const QString &text, const QString &title, Buttons buttons, Icon icon) = 0;
    // Empty result: cancelled.
    virtual QString openFileName(const FileRequest &request) = 0;
    virtual QString saveFileName(const FileRequest &request) = 0;

    static Prompts &current();
    // Takes no ownership; nullptr restores the production dialogs.
    static void install(Prompts *prompts);
};

// Short forms for the common calls.
inline Prompts::Answer ask(const QString &text, const QString &title = {},
                           Prompts::Buttons buttons = Prompts::Buttons::Ok,
                           Prompts::Icon icon = Prompts::Icon::None)
{
    return Prompts::current().ask(text, title, buttons, icon);
}
