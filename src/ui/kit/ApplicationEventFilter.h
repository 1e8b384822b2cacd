#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace tavlen::ui {

// Installs one Filter on the application, which owns it: once however often it is called, and not before the
// application exists.
template <class Filter> void installApplicationEventFilter()
{
    static QPointer<Filter> filter;
    if (filter || !QCoreApplication::instance()) {
        return;
    }
    filter = new Filter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace tavlen::ui
