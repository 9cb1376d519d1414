// A GTK container that places its one child at a rectangle of its own coordinates,
// without asking the window for that size, over a colour of its own.
#ifndef QUELVANE_PLATFORM_GTK_BOUNDS_BOX_H_
#define QUELVANE_PLATFORM_GTK_BOUNDS_BOX_H_

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define QUELVANE_TYPE_BOUNDS_BOX (quelvane_bounds_box_get_type())
G_DECLARE_FINAL_TYPE(QuelvaneBoundsBox, quelvane_bounds_box, QUELVANE, BOUNDS_BOX, GtkContainer)

GtkWidget* quelvane_bounds_box_new(void);

// Places the child at (x, y) with the given size; a size of 0 or less hides it.
void quelvane_bounds_box_set_child_bounds(QuelvaneBoundsBox* box, int x, int y, int width,
                                          int height);

// The colour drawn under the child, over its rectangle (white until set); what the child
// does not cover shows it. A transparent colour draws nothing.
void quelvane_bounds_box_set_child_background(QuelvaneBoundsBox* box, const GdkRGBA* colour);

G_END_DECLS

#endif  // QUELVANE_PLATFORM_GTK_BOUNDS_BOX_H_
