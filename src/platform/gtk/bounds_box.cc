// A GTK container that places its one child at a rectangle of its own coordinates.
// It asks for no size itself, so the child's bounds never become the window's minimum.
// The child's background colour is the box's to draw.
#include "platform/gtk/bounds_box.h"

struct _QuelvaneBoundsBox {
  GtkContainer parent_instance;
  GtkWidget* child;
  GdkRectangle bounds;
  GdkRGBA background;
};

G_DEFINE_TYPE(QuelvaneBoundsBox, quelvane_bounds_box, GTK_TYPE_CONTAINER)

namespace {

void AddChild(GtkContainer* container, GtkWidget* child) {
  QuelvaneBoundsBox* box = QUELVANE_BOUNDS_BOX(container);
  g_return_if_fail(box->child == nullptr);
  box->child = child;
  gtk_widget_set_parent(child, GTK_WIDGET(box));
}

void RemoveChild(GtkContainer* container, GtkWidget* child) {
  QuelvaneBoundsBox* box = QUELVANE_BOUNDS_BOX(container);
  if (box->child != child) return;
  gtk_widget_unparent(child);
  box->child = nullptr;
}

void ForEachChild(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
  QuelvaneBoundsBox* box = QUELVANE_BOUNDS_BOX(container);
  if (box->child != nullptr) callback(box->child, data);
}

// No minimum and no natural size: the window alone decides how big the client area is.
void PreferredNothing(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = 0;
  *natural = 0;
}

void AllocateChild(QuelvaneBoundsBox* box) {
  if (box->child == nullptr) return;
  // GTK expects a size request before every allocation; its result is not used.
  GtkRequisition ignored;
  gtk_widget_get_preferred_size(box->child, &ignored, nullptr);
  GtkAllocation own;
  gtk_widget_get_allocation(GTK_WIDGET(box), &own);
  bool empty = box->bounds.width <= 0 || box->bounds.height <= 0;
  gtk_widget_set_child_visible(box->child, !empty);
  GtkAllocation place = {own.x + box->bounds.x, own.y + box->bounds.y,
                         empty ? 1 : box->bounds.width, empty ? 1 : box->bounds.height};
  gtk_widget_size_allocate(box->child, &place);
}

void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  AllocateChild(QUELVANE_BOUNDS_BOX(widget));
}

gboolean Draw(GtkWidget* widget, cairo_t* cr) {
  QuelvaneBoundsBox* box = QUELVANE_BOUNDS_BOX(widget);
  if (box->child != nullptr && box->background.alpha > 0) {
    gdk_cairo_set_source_rgba(cr, &box->background);
    cairo_rectangle(cr, box->bounds.x, box->bounds.y, box->bounds.width, box->bounds.height);
    cairo_fill(cr);
  }
  return GTK_WIDGET_CLASS(quelvane_bounds_box_parent_class)->draw(widget, cr);
}

GType ChildType(GtkContainer* container) {
  return QUELVANE_BOUNDS_BOX(container)->child == nullptr ? GTK_TYPE_WIDGET : G_TYPE_NONE;
}

}  // namespace

static void quelvane_bounds_box_class_init(QuelvaneBoundsBoxClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_preferred_width = PreferredNothing;
  widget_class->get_preferred_height = PreferredNothing;
  widget_class->size_allocate = SizeAllocate;
  widget_class->draw = Draw;
  GtkContainerClass* container_class = GTK_CONTAINER_CLASS(klass);
  container_class->add = AddChild;
  container_class->remove = RemoveChild;
  container_class->forall = ForEachChild;
  container_class->child_type = ChildType;
}

static void quelvane_bounds_box_init(QuelvaneBoundsBox* box) {
  gtk_widget_set_has_window(GTK_WIDGET(box), FALSE);
  box->child = nullptr;
  box->bounds = {0, 0, 0, 0};
  box->background = {1, 1, 1, 1};
}

GtkWidget* quelvane_bounds_box_new(void) {
  return GTK_WIDGET(g_object_new(QUELVANE_TYPE_BOUNDS_BOX, nullptr));
}

void quelvane_bounds_box_set_child_bounds(QuelvaneBoundsBox* box, int x, int y, int width,
                                          int height) {
  box->bounds = {x, y, width, height};
  // Placing the child is the box's own business: nothing above it changes size.
  if (gtk_widget_get_realized(GTK_WIDGET(box))) AllocateChild(box);
}

void quelvane_bounds_box_set_child_background(QuelvaneBoundsBox* box, const GdkRGBA* colour) {
  box->background = *colour;
  gtk_widget_queue_draw(GTK_WIDGET(box));
}
