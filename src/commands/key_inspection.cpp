#include "commands/key_inspection.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace commands {
namespace {

// What the decoder said while it ran: whether it asked for a passphrase and
// the last warning it logged.
struct DecodeNotes {
  bool asked_passphrase = false;
  std::string last_warning;
};

thread_local DecodeNotes* current_notes = nullptr;

int refuse_passphrase(const char*, char*, size_t, int, int, void* userdata) {
  static_cast<DecodeNotes*>(userdata)->asked_passphrase = true;
  return SSH_ERROR;
}

void note_warning(int priority, const char*, const char* message, void*) {
  if (current_notes != nullptr && priority <= SSH_LOG_WARN && message != nullptr) current_notes->last_warning = message;
}

// libssh keeps its log callback and level per thread; this puts ours in
// place for one decode and restores what was there.
class LogCapture {
 public:
  explicit LogCapture(DecodeNotes& notes) : old_callback_(ssh_get_log_callback()), old_level_(ssh_get_log_level()) {
    current_notes = &notes;
    ssh_set_log_callback(note_warning);
    ssh_set_log_level(SSH_LOG_WARN);
  }
  ~LogCapture() {
    ssh_set_log_level(old_level_);
    ssh_set_log_callback(old_callback_);
    current_notes = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

 private:
  ssh_logging_callback old_callback_;
  int old_level_;
};

}  // namespace

wire::KeyInspection inspect_ssh_key(const std::string& private_key) {
  DecodeNotes notes;
  ssh_key key = nullptr;
  int rc = SSH_ERROR;
  {
    LogCapture capture(notes);
    rc = ssh_pki_import_privkey_base64(private_key.c_str(), nullptr, refuse_passphrase, &notes, &key);
  }
  ssh_key_free(key);
  if (rc == SSH_OK) return {true, false, std::nullopt};
  if (notes.asked_passphrase) return {true, true, std::nullopt};
  std::string message = notes.last_warning.empty() ? "not a private key in OpenSSH or PEM form" : notes.last_warning;
  return {false, false, std::move(message)};
}

}  // namespace commands
