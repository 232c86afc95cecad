/*
 * Binds the arguments of the WebDAV test, push and pull commands, runs each operation to its end
 * and returns the result as the reply. Pull differs in that the document leaves the JSON and
 * travels as text beside it.
 */
#include "commands/command_handlers.h"

#include <optional>
#include <string>
#include <utility>

#include "commands/command_params.h"
#include "sync/webdav_sync.h"

namespace commands {
namespace {

using Text = Arg<std::string>;
using Params = Arg<wire::WebdavParams>;
using OptionalText = OptionalArg<std::string>;

// The document travels beside the reply's JSON: tens of megabytes escaped
// here and parsed whole in the page would hold the page's thread.
Reply pull_reply(lib::Result<wire::WebdavPullResult> result) {
  if (!result) return error_reply(result.error());
  wire::WebdavPullResult pulled = std::move(result).value();
  // std::exchange leaves the field empty. A plain move would leave the optional still holding a
  // moved-from string, and the JSON would then carry a string instead of null.
  std::optional<std::string> data = std::exchange(pulled.data, std::nullopt);
  Reply reply = make_reply(lib::Result<wire::WebdavPullResult>(std::move(pulled)));
  // A pull that brought no document leaves beside unset, so the page can tell that from an empty
  // text.
  if (data) reply.beside = lib::TextBeside{"data", std::move(*data)};
  return reply;
}

}  // namespace

Reply handle_sync_webdav_test(const CommandCall& call) {
  return with_params(
      call, [](const wire::WebdavParams& params) { return make_reply(webdav::sync_webdav_test(params)); }, Params{"params"});
}

Reply handle_sync_webdav_push(const CommandCall& call) {
  return with_params(
      call,
      [](const wire::WebdavParams& params, const std::string& passphrase, const std::string& data,
         const std::optional<std::string>& base_etag) {
        // A baseEtag that is absent or null arrives as nullopt and is passed on as such.
        return make_reply(webdav::sync_webdav_push(params, passphrase, data, base_etag));
      },
      Params{"params"}, Text{"passphrase"}, Text{"data"}, OptionalText{"baseEtag"});
}

Reply handle_sync_webdav_pull(const CommandCall& call) {
  return with_params(
      call,
      [](const wire::WebdavParams& params, const std::string& passphrase, const std::optional<std::string>& cached_etag) {
        return pull_reply(webdav::sync_webdav_pull(params, passphrase, cached_etag));
      },
      Params{"params"}, Text{"passphrase"}, OptionalText{"cachedEtag"});
}

}  // namespace commands
