#pragma once

namespace kavri {

// Under a window manager a click on a window that a window-modal alert or sheet blocks gives that
// window the keyboard, where Qt drops every key: the alert's Return and Escape are lost and only
// a click on its button closes it. From this call on, the keyboard goes straight back to the
// modal in front of a blocked window that gets it (the front one of a chain, as a file panel
// over a sheet over the window). Main thread; once per application, later calls do nothing.
void keepKeyboardOnWindowModals();

}  // namespace kavri
