#include "sync/weak_etag.h"

#include <curl/curl.h>

#include <ctime>

namespace webdav {
namespace {

// Both dates are whole seconds, so a change less than a second before the
// reply can read as up to two seconds old.
constexpr std::time_t kSettleSeconds = 2;

bool changed_just_now(const HttpReply& reply) {
  if (!reply.date || !reply.last_modified) return false;
  const std::time_t now = curl_getdate(reply.date->c_str(), nullptr);
  const std::time_t modified = curl_getdate(reply.last_modified->c_str(), nullptr);
  if (now < 0 || modified < 0) return false;
  return now - modified < kSettleSeconds;
}

}  // namespace

bool is_lasting_weak_etag(const HttpReply& reply) {
  return reply.etag && reply.etag->starts_with("W/") && !changed_just_now(reply);
}

}  // namespace webdav
