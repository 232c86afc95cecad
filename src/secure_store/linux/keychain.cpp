/*
 * Loads and stores the boot key through the Secret Service, one libsecret call per step. Both
 * entry points connect, insist on an encrypted session and look for the item of the current data
 * directory. Loading then unlocks and reads that item; storing first tries to unlock the default
 * collection, then overwrites the item or creates one if the search found none. Items are passed
 * between steps as object paths. Connection failures are Unavailable and later ones Backend, a
 * difference resolve_boot_key depends on after a load.
 */
#include "secure_store/linux/keychain.h"

// The object-path calls follow the Secret Service's own steps (search,
// unlock, read) one by one; libsecret files them under its unstable API,
// which has not changed since 0.18.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/app_identifier.h"
#include "lib/blocking_runtime.h"
#include "lib/data_dir.h"

namespace secure_store::linux {
namespace {

// Only displayed: searches go by the attributes, so the label plays no part in finding the item.
constexpr const char* kLabel = "Tolmo vault boot key";
constexpr const char* kAccount = "vault-boot-key";
constexpr const char* kDataDirAttribute = "data_dir";
constexpr const char* kContentType = "application/octet-stream";
// The secret crosses the bus encrypted with the session key; a service that
// only offers "plain" is not used.
constexpr const char* kSessionAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// unique_ptr skips its deleter for a null pointer, so this and the deleters below need no check
// when a failed call returned null.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct StrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
using PathList = std::unique_ptr<gchar*, StrvFree>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;

// The client's own text for a failed call, and the error freed.
std::string take_message(GError*& error, const char* fallback) {
  // The text is copied before g_clear_error frees it. The fallback covers calls that return
  // nothing without setting an error.
  std::string text = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

// The data directory's absolute path when TOLMO_DATA_DIR chose it.
std::optional<std::string> data_dir_scope() {
  auto chosen = lib::data_dir_override();
  if (!chosen) return std::nullopt;
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(*chosen, ignored).lexically_normal();
  // A trailing slash survives normalisation as an empty file name. Dropping it makes "/srv/a/" and
  // "/srv/a" the same attribute value, and so the same item; the root itself is left alone.
  if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();
  }
  return absolute.string();
}

// Serves both search and creation, so that a stored item is found again by the next search. The
// table frees its keys and values with g_free, which is why even the constants are duplicated.
Attributes item_attributes(const std::optional<std::string>& scope) {
  Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strdup(lib::APP_IDENTIFIER));
  g_hash_table_insert(attributes.get(), g_strdup("account"), g_strdup(kAccount));
  if (scope) g_hash_table_insert(attributes.get(), g_strdup(kDataDirAttribute), g_strdup(scope->c_str()));
  return attributes;
}

// The session is opened along with the connection, so its algorithm can be checked before a secret
// is sent. Both failures are Unavailable, the only kind of load failure after which
// resolve_boot_key may still generate a fresh key.
SecureStoreResult<GObjectPtr<SecretService>> connect() {
  GError* error = nullptr;
  GObjectPtr<SecretService> service(
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  if (!service) return SecureStoreError::unavailable("secret service connect: " + take_message(error, "no service"));
  const gchar* algorithm = secret_service_get_session_algorithms(service.get());
  if (algorithm == nullptr || std::strcmp(algorithm, kSessionAlgorithm) != 0) {
    return SecureStoreError::unavailable("secret service connect: the service offers no encrypted session");
  }
  return service;
}

// Searches match on a subset of attributes, so the default directory's
// search also finds the items of other data directories; those are skipped.
bool belongs_to_scope(SecretService* service, const gchar* path, const std::optional<std::string>& scope) {
  // With a scope, the search itself already demanded the matching data_dir value.
  if (scope) return true;
  GError* error = nullptr;
  GObjectPtr<SecretItem> item(secret_item_new_for_dbus_path_sync(service, path, SECRET_ITEM_NONE, nullptr, &error));
  if (!item) {
    // An item that cannot be opened is passed over, since its attributes cannot show whether it
    // belongs to another data directory.
    g_clear_error(&error);
    return false;
  }
  Attributes attributes(secret_item_get_attributes(item.get()));
  // Attributes that come back null count as having no data_dir; testing for null first also keeps
  // the lookup off a null table.
  return attributes == nullptr || !g_hash_table_contains(attributes.get(), kDataDirAttribute);
}

// The result points into `paths` and is valid only as long as that array; find_item copies it into
// a string before its lists are freed.
const gchar* first_in_scope(SecretService* service, gchar** paths, const std::optional<std::string>& scope) {
  for (gchar** path = paths; path != nullptr && *path != nullptr; ++path) {
    if (belongs_to_scope(service, *path, scope)) return *path;
  }
  return nullptr;
}

// The first unlocked matching item, else the first locked one, else none.
SecureStoreResult<std::optional<std::string>> find_item(SecretService* service,
                                                        const std::optional<std::string>& scope) {
  Attributes attributes = item_attributes(scope);
  GError* error = nullptr;
  gchar** unlocked_out = nullptr;
  gchar** locked_out = nullptr;
  const gboolean found = secret_service_search_for_dbus_paths_sync(service, nullptr, attributes.get(), nullptr,
                                                                   &unlocked_out, &locked_out, &error);
  // Both lists are taken over before the result is checked, so they are freed on the error path
  // too.
  PathList unlocked(unlocked_out);
  PathList locked(locked_out);
  if (!found) return SecureStoreError::backend("search_items: " + take_message(error, "search failed"));
  // Unlocked items come first because using one of them should need no prompt.
  const gchar* chosen = first_in_scope(service, unlocked.get(), scope);
  if (chosen == nullptr) chosen = first_in_scope(service, locked.get(), scope);
  if (chosen == nullptr) return std::optional<std::string>();
  return std::optional<std::string>(chosen);
}

// Unlocks one object, with the service's prompt when it asks for one. A
// prompt the user dismissed unlocks nothing and is a failure too.
bool unlock(SecretService* service, const std::string& path, std::string& message) {
  // The call takes no count, so the list must end with a null pointer.
  const gchar* paths[] = {path.c_str(), nullptr};
  GError* error = nullptr;
  gchar** unlocked_out = nullptr;
  const gint count = secret_service_unlock_dbus_paths_sync(service, paths, nullptr, &unlocked_out, &error);
  PathList unlocked(unlocked_out);
  if (count < 0 || error != nullptr) {
    message = take_message(error, "unlock failed");
    return false;
  }
  // The count is the number of objects unlocked, so zero without an error still means that the
  // item cannot be read.
  if (count == 0) {
    message = "the keyring did not unlock " + path;
    return false;
  }
  return true;
}

SecureStoreResult<BootKey> read_secret(SecretService* service, const std::string& path) {
  GError* error = nullptr;
  Value value(secret_service_get_secret_for_dbus_path_sync(service, path.c_str(), nullptr, &error));
  if (!value) return SecureStoreError::backend("get_secret: " + take_message(error, "the item holds no secret"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Must come before the BootKey constructor, which copies 32 bytes from the pointer without
  // knowing how many there are. The bytes belong to `value`, and the copy is made before it is
  // released.
  if (length != BootKey::kSize) {
    return SecureStoreError::backend("secret service item has wrong length " + std::to_string(length) +
                                     " (want 32)");
  }
  return BootKey(reinterpret_cast<const std::uint8_t*>(bytes));
}

// The length is passed explicitly because a raw key may contain zero bytes, which would end a C
// string early. The value holds its own copy of the bytes.
Value secret_of(const BootKey& key) {
  return Value(secret_value_new(reinterpret_cast<const gchar*>(key.data()), BootKey::kSize, kContentType));
}

SecureStoreResult<GObjectPtr<SecretCollection>> default_collection(SecretService* service) {
  GError* error = nullptr;
  GObjectPtr<SecretCollection> collection(
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  // A null collection without an error means that nothing has the alias, which is the case the
  // fallback text describes.
  if (!collection) {
    return SecureStoreError::backend("default collection: " +
                                     take_message(error, "no collection has the alias \"default\""));
  }
  return collection;
}

// The item of this data directory gets the new secret in place. Replacing
// through creation would not do: the service replaces every item whose
// attributes include the new item's, and so the default directory's store
// would overwrite the keys of every other data directory.
SecureStoreResult<std::monostate> replace_secret(SecretService* service, const std::string& path,
                                                 const BootKey& key) {
  std::string message;
  // The search also returns locked items, so the chosen one is unlocked before its secret is
  // changed.
  if (!unlock(service, path, message)) return SecureStoreError::backend("create_item: " + message);
  GError* error = nullptr;
  GObjectPtr<SecretItem> item(
      secret_item_new_for_dbus_path_sync(service, path.c_str(), SECRET_ITEM_NONE, nullptr, &error));
  if (!item) return SecureStoreError::backend("create_item: " + take_message(error, "item not found"));
  // The temporary from secret_of lives until the end of the full expression, and so through the
  // whole call.
  if (!secret_item_set_secret_sync(item.get(), secret_of(key).get(), nullptr, &error)) {
    return SecureStoreError::backend("create_item: " + take_message(error, "the secret was not stored"));
  }
  return std::monostate();
}

// SECRET_ITEM_CREATE_NONE does not ask for replacement, so an item with the same attributes would
// gain a twin. keychain_store therefore calls this only after its search found no item.
SecureStoreResult<std::monostate> create_item(SecretCollection* collection, const std::optional<std::string>& scope,
                                              const BootKey& key) {
  Attributes attributes = item_attributes(scope);
  GError* error = nullptr;
  GObjectPtr<SecretItem> item(secret_item_create_sync(collection, nullptr, attributes.get(), kLabel,
                                                      secret_of(key).get(), SECRET_ITEM_CREATE_NONE, nullptr,
                                                      &error));
  if (!item) return SecureStoreError::backend("create_item: " + take_message(error, "the item was not created"));
  return std::monostate();
}

}  // namespace

SecureStoreResult<std::optional<BootKey>> keychain_load() {
  const lib::BlockingRuntime runtime = lib::build_blocking_runtime();
  auto service = connect();
  if (auto* failed = std::get_if<SecureStoreError>(&service)) return *failed;
  // `bus` is borrowed from `service`, which has to stay alive until the last call below. Index 0
  // may be read because the error alternative has already returned.
  SecretService* bus = std::get<0>(service).get();
  auto found = find_item(bus, data_dir_scope());
  if (auto* failed = std::get_if<SecureStoreError>(&found)) return *failed;
  const std::optional<std::string>& path = std::get<0>(found);
  // No item is a success with an empty value, not an error: the caller may then fall back to the
  // key file or a fresh key, whereas a Backend error rules out the fresh key.
  if (!path) return std::optional<BootKey>();
  std::string message;
  if (!unlock(bus, *path, message)) return SecureStoreError::backend("unlock item: " + message);
  auto key = read_secret(bus, *path);
  if (auto* failed = std::get_if<SecureStoreError>(&key)) return *failed;
  return std::optional<BootKey>(std::get<0>(key));
}

SecureStoreResult<std::monostate> keychain_store(const BootKey& key) {
  const lib::BlockingRuntime runtime = lib::build_blocking_runtime();
  auto service = connect();
  if (auto* failed = std::get_if<SecureStoreError>(&service)) return *failed;
  SecretService* bus = std::get<0>(service).get();
  auto collection = default_collection(bus);
  if (auto* failed = std::get_if<SecureStoreError>(&collection)) return *failed;
  SecretCollection* target = std::get<0>(collection).get();
  // A locked collection that stays locked is no reason to stop: the
  // creation below reports what really failed.
  std::string ignored;
  // The path string belongs to the proxy; unlock takes it as a std::string and so works on a copy.
  unlock(bus, g_dbus_proxy_get_object_path(G_DBUS_PROXY(target)), ignored);
  // Computed once, so that the search and a creation after it use the same data_dir value.
  const std::optional<std::string> scope = data_dir_scope();
  auto existing = find_item(bus, scope);
  if (auto* failed = std::get_if<SecureStoreError>(&existing)) {
    // Any search failure is reported as a failed store: "search_items: x" becomes "create_item:
    // search_items: x".
    return SecureStoreError::backend("create_item: " + failed->message);
  }
  if (const auto& path = std::get<0>(existing)) return replace_secret(bus, *path, key);
  return create_item(target, scope, key);
}

}  // namespace secure_store::linux
