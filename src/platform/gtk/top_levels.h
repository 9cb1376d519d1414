// What the gtk backend's web views need from its windows: the container inside a
// window that places a view at its bounds.
#ifndef QUELVANE_PLATFORM_GTK_TOP_LEVELS_H_
#define QUELVANE_PLATFORM_GTK_TOP_LEVELS_H_

#include "platform/backend.h"
#include "platform/gtk/bounds_box.h"

namespace gtk_backend {

// The content container of a live window, or null for an unknown or destroyed one.
QuelvaneBoundsBox* ContentBox(backend::WindowId window);

}  // namespace gtk_backend

#endif  // QUELVANE_PLATFORM_GTK_TOP_LEVELS_H_
