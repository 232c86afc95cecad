#pragma once

// What the vault's peer tests share: a keyring session, a data directory
// named by TOLMO_DATA_DIR, keys, and the attributes of the data directory's
// keyring item.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keyring_session.h"
#include "lib/app_identifier.h"
#include "lib/tests/test_env.h"
#include "secure_store/boot_key.h"

namespace tolmo::testing {

inline std::string random_key_bytes() {
  std::string bytes(32, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

inline secure_store::BootKey as_key(const std::string& bytes) {
  return secure_store::BootKey(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

inline std::string key_bytes(const secure_store::BootKey& key) {
  return std::string(reinterpret_cast<const char*>(key.data()), secure_store::BootKey::kSize);
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The item attributes of the default data directory, or of `data_dir`.
inline ItemAttributes boot_key_item(const std::optional<std::filesystem::path>& data_dir = std::nullopt) {
  ItemAttributes attributes = {{"service", lib::APP_IDENTIFIER}, {"account", "vault-boot-key"}};
  if (data_dir) attributes["data_dir"] = data_dir->string();
  return attributes;
}

// A keyring session and a fresh data directory chosen with TOLMO_DATA_DIR.
class VaultPeerTest : public ::testing::Test {
 protected:
  VaultPeerTest() : data_env_("TOLMO_DATA_DIR", data_.path().string()) {}
  ~VaultPeerTest() override { keyring_.reset(); }

  const std::filesystem::path& data() const { return data_.path(); }
  std::filesystem::path snapshot() const { return data() / "tolmo.vault"; }
  std::filesystem::path legacy() const { return data() / "vault.key"; }
  ItemAttributes item() const { return boot_key_item(data()); }

  KeyringSession& keyring_ = KeyringSession::shared();
  lib::testing::TempDir data_;
  lib::testing::ScopedEnv data_env_;
};

}  // namespace tolmo::testing
