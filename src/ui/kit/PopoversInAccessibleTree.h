#pragma once

namespace tavlen::ui {

// Lets assistive tools walking the application's windows reach the shown popovers. Qt leaves every popup window out
// of the application's accessible children, so a screen reader walking Tavlen's tree never met a popover's fields.
// Popups other than the kit's (menus, a picker's list) stay as Qt has them: their owners lead to them. Takes effect
// for the whole application on the first call; later calls do nothing.
void includePopoversInAccessibleTree();

} // namespace tavlen::ui
