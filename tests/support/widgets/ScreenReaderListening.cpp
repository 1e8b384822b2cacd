/*
 * Switches the platform's accessibility bridge on for the lifetime of a scope object, where the
 * platform has one. The end switches it off whatever it was before, so scopes do not nest.
 */
#include "ScreenReaderListening.h"

#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <private/qguiapplication_p.h>

namespace tavlen::test {

namespace {

void setListening(bool listening)
{
    if (QPlatformAccessibility* accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility()) {
        accessibility->setActive(listening);
    }
}

} // namespace

ScopedScreenReaderListening::ScopedScreenReaderListening()
{
    setListening(true);
}

ScopedScreenReaderListening::~ScopedScreenReaderListening()
{
    setListening(false);
}

} // namespace tavlen::test
