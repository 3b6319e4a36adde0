#include "ui/DialogRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace WindowSetup {

namespace {

constexpr char Property[] = "qk4710ReadAsDialog";

// Asked once for each class of the object's, the most derived first: answered for that one.
QAccessibleInterface *dialogInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(Property).toBool() ||
        className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Dialog);
}

} // namespace

void readAsDialog(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(dialogInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(Property, true);
}

} // namespace WindowSetup
