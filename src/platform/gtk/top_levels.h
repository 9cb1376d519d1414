// What the gtk backend's web views need from its windows: the container inside a
// window that places a view at its bounds.
#pragma once

#include "platform/backend.h"
#include "platform/gtk/bounds_box.h"

namespace gtk_backend {

// The content container of a live window, or null for an unknown or destroyed one.
QuelvaneBoundsBox* ContentBox(backend::WindowId window);

}  // namespace gtk_backend
