/*
 * Probes whether a WebDAV server enforces upload conditions by writing a small, randomly named
 * member and watching the status codes. check_upload_conditions creates the member, sends it two
 * PUTs whose conditions cannot hold, deletes it and only then weighs the results. The order
 * matters: the two later PUTs prove something only while the member exists. A 412 travels as a
 * plain false, which leaves error results to transport failures and unexpected statuses.
 */
#include "sync/upload_conditions.h"

#include <sodium.h>

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "sync/dav_request.h"
#include "sync/http_status.h"
#include "sync/webdav_url.h"

namespace webdav {
namespace {

constexpr std::string_view kTrialContext = "connection test (trial upload)";

// A fresh name per test, so two devices testing at once do not meet.
std::string scratch_name() {
  // A function-local static is initialised once even when threads race, so libsodium's setup runs
  // before the first random bytes are drawn.
  static const bool started = sodium_init() >= 0;
  (void)started;
  std::array<unsigned char, 8> random{};
  randombytes_buf(random.data(), random.size());
  // Two hex digits per byte plus the NUL that sodium_bin2hex writes: 8 random bytes need 17 chars
  // and put 16 digits in the name.
  std::array<char, random.size() * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
  return "tolmo-sync-probe-" + std::string(hex.data()) + ".tmp";
}

// One trial PUT: true when the server stored it, false when it answered 412.
lib::Result<bool> trial_put(const std::string& url, const wire::WebdavParams& params, const std::string& condition,
                            const TransferLimits& limits) {
  static constexpr std::array<std::uint8_t, 5> kBody{'p', 'r', 'o', 'b', 'e'};
  HttpRequest put = dav_request("PUT", url, params);
  put.body = kBody;
  put.headers = {"Content-Type: application/octet-stream", condition};
  auto reply = exchange(put, limits, std::string(kTrialContext));
  if (!reply) return reply.error();
  const long status = reply.value().status;
  // Must come before the general status check, which would turn the refusal the probe hopes for
  // into an error.
  if (status == 412) return false;
  if (!is_success(status)) return lib::AppError::Other{status_error(kTrialContext, status)};
  return true;
}

// The conditions the server ignored on the scratch member, which exists.
lib::Result<std::vector<std::string_view>> ignored_conditions(const std::string& url, const wire::WebdavParams& params,
                                                               const TransferLimits& limits) {
  std::vector<std::string_view> ignored;
  auto create_again = trial_put(url, params, "If-None-Match: *", limits);
  if (!create_again) return create_again.error();
  // The member exists, so a stored body means the server did not look at the header.
  if (create_again.value()) ignored.emplace_back("If-None-Match");
  auto foreign_tag = trial_put(url, params, "If-Match: \"tolmo-no-version-has-this-tag\"", limits);
  if (!foreign_tag) return foreign_tag.error();
  if (foreign_tag.value()) ignored.emplace_back("If-Match");
  return ignored;
}

lib::Result<void> remove_scratch(const std::string& url, const std::string& name, const wire::WebdavParams& params,
                                 const TransferLimits& limits) {
  const std::string context = "connection test (removing the trial file " + name + ")";
  auto reply = exchange(dav_request("DELETE", url, params), limits, context);
  if (!reply) return reply.error();
  // 404 counts as removed, since all that matters is that the trial file is gone.
  if (!is_success(reply.value().status) && reply.value().status != 404) {
    return lib::AppError::Other{status_error(context, reply.value().status)};
  }
  return {};
}

// Needs at least one name, as front() on an empty vector is undefined. ignored_conditions adds at
// most two, so front and back cover them all.
lib::AppError lacking(const std::vector<std::string_view>& ignored) {
  std::string names(ignored.front());
  if (ignored.size() > 1) names += " and " + std::string(ignored.back());
  return lib::AppError::Other{
      "connection test: the folder is reachable, but the server ignores " + names +
      " on uploads (PUT), so it cannot refuse an upload made from an outdated copy; sync checks every upload by "
      "reading the document before and after it, which still leaves a moment in which two devices syncing at once "
      "can overwrite each other's changes until their next sync"};
}

}  // namespace

lib::Result<void> check_upload_conditions(const wire::WebdavParams& params, const TransferLimits& limits) {
  const std::string name = scratch_name();
  auto url = member_url(params.url, name);
  if (!url) return url.error();
  auto created = trial_put(url.value(), params, "If-None-Match: *", limits);
  if (!created) return created.error();
  if (!created.value()) {
    return lib::AppError::Other{status_error(kTrialContext, 412)};
  }
  auto ignored = ignored_conditions(url.value(), params, limits);
  // Runs before `ignored` is examined, so the trial file is deleted even when a probe failed. A
  // probe error is then reported ahead of a removal error, and both ahead of the verdict.
  auto removed = remove_scratch(url.value(), name, params, limits);
  if (!ignored) return ignored.error();
  if (!removed) return removed.error();
  if (!ignored.value().empty()) return lacking(ignored.value());
  return {};
}

}  // namespace webdav
