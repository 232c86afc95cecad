#include "shell/accessibility_bus.h"

#include <gio/gio.h>

namespace shell {
namespace {

// WebKit's own question waits this long; ours never holds anything up.
constexpr int kAnswerWaitMs = 30000;

void drop_answer(GObject* bus, GAsyncResult* result, gpointer) {
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (answer) g_variant_unref(answer);
}

}  // namespace

void ask_accessibility_bus_early() {
  // The process's shared session-bus connection, which the single-instance
  // registration takes next anyway; without a session bus there is nothing to ask.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                         G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kAnswerWaitMs, nullptr, drop_answer, nullptr);
  g_object_unref(bus);
}

}  // namespace shell
