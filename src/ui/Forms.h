#pragma once

#include <QPointer>
#include <QWidget>

// The form registry. get() is a reference as the forms use it: a window that is not loaded is
// created hidden and runs its Form_Load. find() only looks. Unload destroys the window.
// A window class F needs a default constructor and Form_Load().
namespace Forms {

template <class F> QPointer<F> &slot()
{
    static QPointer<F> form;
    return form;
}

template <class F> bool isLoaded()
{
    return !slot<F>().isNull();
}

// The window when it is loaded, else null; never loads it (so never runs a start-up or a Load).
template <class F> F *find()
{
    return slot<F>().data();
}

// May run nested events (a Load may wait); callers that hold the result across a wait should
// keep a QPointer.
template <class F> F &get()
{
    QPointer<F> &form = slot<F>();
    if (!form) {
        F *created = new F();
        form = created;
        created->Form_Load();
        if (!form) // unloaded again during its own load: hand out a fresh one
            return get<F>();
    }
    return *form;
}

// Hides at once and forgets the window; it is deleted when control returns to the event loop,
// so handlers of that window that are still running finish safely.
template <class F> void unload()
{
    QPointer<F> &form = slot<F>();
    if (!form)
        return;
    F *gone = form;
    form = nullptr;
    gone->hide();
    gone->deleteLater();
}

// Destroys a window at once (program end, tests).
template <class F> void destroy()
{
    QPointer<F> &form = slot<F>();
    delete form.data();
    form = nullptr;
}

} // namespace Forms
