/*
 * Gives Qt's accessibility layer its own description of each action that sits in a menu or menu
 * bar. Once nameMenuEntriesAsShown has installed the factory, Qt passes it objects that need an
 * interface, and it wraps such an action together with the widget that shows it. Text and checked
 * state then come from the action, while place, visibility and focus also need the owner. Nothing
 * is copied, so each answer follows the current state of both.
 */
#include "ui/MenuAccess.h"
#include "ui/WindowSetup.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace WindowSetup {

namespace {

// The menu or menu bar that shows the entry.
QWidget *ownerOf(const QAction *action)
{
    // An action can be added to several widgets, toolbars among them: the first menu or menu bar
    // that lists it wins, and its place and focus are the ones reported.
    for (QObject *object : action->associatedObjects()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if ((qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget)) &&
            widget->actions().contains(const_cast<QAction *>(action)))
            return widget;
    }
    return nullptr;
}

// A menu entry as Qt's own describes it (role, state, place, submenu, press), named as shown.
class MenuEntry final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuEntry(QAction *action, QWidget *owner) : m_action(action), m_owner(owner) {}

    // Turns false once the action or its owner is deleted, as both are held by QPointer.
    bool isValid() const override { return m_action && m_owner; }
    QObject *object() const override { return m_action; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_owner);
    }
    // The one child an entry can have is its submenu, at index 0.
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && m_action->menu()
                   ? QAccessible::queryAccessibleInterface(m_action->menu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return shownText(m_action->text());
        if (t == QAccessible::Accelerator) {
            // An entry without a shortcut reports the Alt key of its mnemonic instead: "&File"
            // gives Alt+F.
            const QKeySequence key = m_action->shortcut().isEmpty()
                                         ? QKeySequence::mnemonic(m_action->text())
                                         : m_action->shortcut();
            return key.toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        QRect place;
        if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            place = bar->actionGeometry(m_action);
        else if (auto *menu = qobject_cast<QMenu *>(m_owner))
            place = menu->actionGeometry(m_action);
        // actionGeometry counts from the owner's corner, while a screen reader needs screen
        // positions: an entry at (0, 20) in a menu at (100, 50) is reported at (100, 70).
        return place.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // An entry counts as invisible while its menu is closed, even when the action itself is
        // visible.
        s.invisible = !m_owner->isVisible() || !m_action->isVisible();
        if (auto *menu = qobject_cast<QMenu *>(m_owner))
            s.focused = menu->activeAction() == m_action;
        else if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
            s.focused = bar->activeAction() == m_action;
        s.hotTracked = m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking);
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!m_action || m_action->isSeparator())
            return {};
        // One action is offered, by kind: an entry with a submenu opens it, a plain one is
        // pressed, a separator has none. doAction tells them apart by these same names.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!m_action->isEnabled())
            return;
        if (name == pressAction()) {
            m_action->trigger();
        } else if (name == showMenuAction()) {
            QMenu *menu = m_action->menu();
            // Works as a toggle: a submenu on the screen is closed, otherwise the owner makes the
            // entry its active one, as moving to it in the menu would.
            if (menu && menu->isVisible())
                menu->hide();
            else if (auto *bar = qobject_cast<QMenuBar *>(m_owner))
                bar->setActiveAction(m_action);
            else if (auto *owner = qobject_cast<QMenu *>(m_owner))
                owner->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

// Null means the object is not described here, such as a widget or an action in no menu, and Qt
// goes on to its other sources.
QAccessibleInterface *menuEntryFactory(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    QWidget *owner = action ? ownerOf(action) : nullptr;
    return owner ? new MenuEntry(action, owner) : nullptr;
}

} // namespace

void nameMenuEntriesAsShown()
{
    // The initializer of a static runs on the first call alone, so calling this for every window
    // installs one factory.
    static const bool installed = [] {
        QAccessible::installFactory(menuEntryFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace WindowSetup
