// Writes a PNG of the whole X screen named by $DISPLAY: how scripts/run shows
// what the program looks like when there is no display to look at.
//
//   ombrevale-screenshot FILE.png
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* image = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                  gdk_window_get_height(root));
    if (image == nullptr) {
        std::fprintf(stderr, "cannot read the screen\n");
        return 1;
    }
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save(image, argv[1], "png", &error, nullptr);
    g_object_unref(image);
    if (!saved) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], error->message);
        g_error_free(error);
        return 1;
    }
    return 0;
}
