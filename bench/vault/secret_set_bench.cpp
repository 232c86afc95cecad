// secret_set with 10,000 secrets stored: the record change and the commit of
// the whole sealed snapshot (write, flush, rename, flush of the folder).
// Runs without a keyring (the boot key goes to vault.key in a temporary data
// directory), so it measures the vault alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <asio/thread_pool.hpp>
#include <filesystem>
#include <future>
#include <string>

#include "secret_store/hex_key.h"
#include "secret_store/secret_store.h"
#include "secret_store/snapshot_file.h"
#include "secure_store/vault_unlock.h"

namespace {

constexpr int kSecrets = 10000;

secret_store::SecretBytes value_of(int i) {
  // Every tenth secret is a private key's text, the rest passwords.
  const std::size_t size = i % 10 == 0 ? 3000 : 24;
  return secret_store::SecretBytes(size, static_cast<std::uint8_t>('a' + i % 26));
}

std::string name_of(int i) { return (i % 10 == 0 ? "key:" : "host:") + std::to_string(i) + ":password"; }

// A snapshot of kSecrets records sealed with this data directory's boot key,
// written once rather than by 10,000 commits.
void write_full_snapshot() {
  auto unlock = secure_store::vault_unlock();
  if (!unlock) throw std::runtime_error(lib::to_string(unlock.error()));
  auto key = secret_store::VaultKey::from_boot_key(secret_store::decode_hex(unlock.value().password).value()).value();
  secret_store::Vault vault;
  (void)vault.create_client("tolmo");
  auto* client = vault.get_client("tolmo").value();
  for (int i = 0; i < kSecrets; ++i) client->insert(name_of(i), value_of(i));
  if (!secret_store::commit_snapshot(vault, unlock.value().snapshot_path, key)) throw std::runtime_error("commit");
}

void set_and_wait(secret_store::SecretStore& store, std::string name, secret_store::SecretBytes value) {
  std::promise<bool> done;
  store.set(std::move(name), std::move(value), [&](const lib::Result<void>& r) { done.set_value(r.ok()); });
  if (!done.get_future().get()) throw std::runtime_error("secret_set failed");
}

void BM_SecretSetWith10000Secrets(benchmark::State& state) {
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("tolmo-bench-vault-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  ::setenv("TOLMO_DATA_DIR", data.c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (data / "no-bus").string()).c_str(), 1);
  write_full_snapshot();
  asio::thread_pool pool(2);
  auto store = std::make_shared<secret_store::SecretStore>(pool.get_executor());
  set_and_wait(*store, name_of(1), value_of(1));  // opens the vault
  int i = 0;
  for (auto _ : state) {
    set_and_wait(*store, name_of(i % kSecrets), value_of(i + 1));
    ++i;
  }
  state.counters["snapshot_bytes"] = static_cast<double>(std::filesystem::file_size(data / "tolmo.vault"));
  pool.join();
  std::filesystem::remove_all(data);
}

BENCHMARK(BM_SecretSetWith10000Secrets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
