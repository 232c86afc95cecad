// "clipboard-manager": reads the desktop clipboard's text and image. The page
// writes with the web view's own Clipboard API, inside the user's gesture.
#include <gtk/gtk.h>

#include "shell/plugins/plugins.h"

namespace shell {
namespace {

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Owns the heap Reply that invoke handed over and deletes it once answered. Null text means the
// clipboard had none to give, which rejects the call, while an empty string still succeeds.
void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* reply = static_cast<Reply*>(data);
  if (text) {
    reply->ok(text);
  } else {
    reply->fail("the clipboard holds no text");
  }
  delete reply;
}

// An image answers {width, height, rgba: base64 of width*height*4 bytes}.
void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto* reply = static_cast<Reply*>(data);
  if (!pixbuf) {
    reply->fail("the clipboard holds no image");
    delete reply;
    return;
  }
  // Makes a new four-channel copy, opaque where the source had no alpha, so every pixel below is
  // four bytes. The copy is ours to unref; the pixbuf passed in stays GTK's.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  const int width = gdk_pixbuf_get_width(rgba);
  const int height = gdk_pixbuf_get_height(rgba);
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  std::string packed;
  packed.reserve(static_cast<size_t>(width) * height * 4);
  // Rows may be padded, so they are copied one by one without the padding: at width 3 each gives
  // 12 bytes even if the stride is 16. One bulk copy would shift later rows.
  for (int y = 0; y < height; ++y) {
    packed.append(reinterpret_cast<const char*>(pixels + static_cast<size_t>(y) * stride),
                  static_cast<size_t>(width) * 4);
  }
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(packed.data()), packed.size());
  reply->ok({{"width", width}, {"height", height}, {"rgba", encoded}});
  g_free(encoded);
  g_object_unref(rgba);
  delete reply;
}

class ClipboardPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "clipboard-manager"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    if (op == "read_text") {
      // The request returns before the text arrives, so the Reply moves to the heap to outlive
      // this call.
      gtk_clipboard_request_text(clipboard(), on_text, new Reply(std::move(reply)));
    } else if (op == "read_image") {
      gtk_clipboard_request_image(clipboard(), on_image, new Reply(std::move(reply)));
    } else {
      reply.fail(call.name + " is not available");
    }
  }
};

}  // namespace

std::unique_ptr<Plugin> make_clipboard_plugin() { return std::make_unique<ClipboardPlugin>(); }

}  // namespace shell
