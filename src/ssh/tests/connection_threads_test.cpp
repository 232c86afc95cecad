// A connection still closing while the process exits works with libcrypto
// until it has ended.

#include "ssh/connection_threads.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace ssh {
namespace {

constexpr int LIBCRYPTO_GONE = 3;

// Hashes as a closing connection encrypts its last packets: with
// libcrypto's global state in place, or the process ends with LIBCRYPTO_GONE.
void use_libcrypto() {
  if (OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr) != 1) std::_Exit(LIBCRYPTO_GONE);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const char text[] = "last packet";
  if (EVP_Digest(text, sizeof text, digest, &size, EVP_sha256(), nullptr) != 1) std::_Exit(LIBCRYPTO_GONE);
}

// A thread that, like a connection, is registered before libcrypto is first
// used and closes only when asked to, at exit.
[[noreturn]] void exit_while_a_connection_closes() {
  ConnectionThreads& threads = ConnectionThreads::instance();
  struct Close {
    std::mutex mutex;
    std::condition_variable asked;
    bool requested = false;
  };
  // Never destroyed: the registry's destructor, at exit, still wakes the
  // waiting thread through it. A static made after the registry would be
  // destroyed first, and destroying a condition variable that a thread
  // waits on blocks until that thread leaves: the process would hang.
  static Close& close = *new Close;
  const std::uint64_t id = threads.started([] {
    std::lock_guard lock(close.mutex);
    close.requested = true;
    close.asked.notify_all();
  });
  // The connect: libcrypto's first real initialisation in this process.
  unsigned char nonce[16];
  if (RAND_bytes(nonce, sizeof nonce) != 1) std::_Exit(LIBCRYPTO_GONE);
  std::thread([&threads, id] {
    {
      std::unique_lock lock(close.mutex);
      close.asked.wait(lock, [] { return close.requested; });
    }
    use_libcrypto();
    threads.ended(id);
  }).detach();
  std::exit(0);
}

TEST(ConnectionThreadsTest, AConnectionClosingAtExitStillFindsLibcrypto) {
  // A fresh process: what has initialised libcrypto before decides the order.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_while_a_connection_closes(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ssh
