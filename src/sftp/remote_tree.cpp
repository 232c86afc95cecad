/*
 * Lists a remote tree one directory at a time, without recursion. Directories still to be read
 * wait in a queue; next() takes the front one and asks for its listing, and the callback passes
 * the names to add(), which fills the result and queues the subdirectories, before calling next()
 * again. The walk ends through done_, with the tree once the queue is empty or with the first
 * error.
 */
#include "sftp/remote_tree.h"

#include <deque>
#include <memory>

#include "sftp/dir_reader.h"

namespace sftp {
namespace {

class TreeWalk : public std::enable_shared_from_this<TreeWalk> {
 public:
  TreeWalk(Client& client, std::string root, WalkLimits limits, Client::Done<RemoteTree> done)
      : client_(client), budget_(root, limits), done_(std::move(done)) {
    // budget_ has already taken what it needs from root, so root can be moved here. The empty
    // relative path makes the children's paths start at their own names.
    work_.emplace_back(std::move(root), std::filesystem::path());
  }

  void next() {
    if (work_.empty()) return done_(std::move(tree_));
    auto [dir, relative] = std::move(work_.front());
    work_.pop_front();
    read_whole_dir(client_, dir,
                   [self = shared_from_this(), dir, relative](lib::Result<std::vector<NameEntry>> names) {
                     if (!names) return self->done_(names.error());
                     if (auto added = self->add(dir, relative, names.value()); !added) {
                       return self->done_(added.error());
                     }
                     self->next();
                   });
  }

 private:
  lib::Result<void> add(const std::string& dir, const std::filesystem::path& relative,
                        const std::vector<NameEntry>& names) {
    for (const auto& name : names) {
      // Skipped before the budget is charged, so links use up none of the limits.
      if (name.attrs.is_symlink()) continue;
      // Each entry keeps its remote path and a relative one no longer.
      auto remote_path = budget_.child(dir, name.filename, 2);
      if (!remote_path) return remote_path.error();
      std::string remote = std::move(remote_path).value();
      std::filesystem::path child = relative / name.filename;
      if (name.attrs.is_dir()) {
        // Copied here because the next line moves child into the queue.
        tree_.dirs.push_back(child);
        work_.emplace_back(std::move(remote), std::move(child));
      } else {
        tree_.total_bytes += name.attrs.size.value_or(0);
        tree_.files.emplace_back(std::move(child), std::move(remote));
        // Pushed for each file, even without permissions, so that index i means the same file in
        // both lists.
        tree_.file_permissions.push_back(name.attrs.permissions);
      }
    }
    return {};
  }

  Client& client_;
  WalkBudget budget_;
  Client::Done<RemoteTree> done_;
  std::deque<std::pair<std::string, std::filesystem::path>> work_;
  RemoteTree tree_;
};

}  // namespace

void collect_remote_tree(Client& client, std::string root, Client::Done<RemoteTree> done, WalkLimits limits) {
  // next() calls shared_from_this(), so the walk must already be owned by a shared_ptr.
  std::make_shared<TreeWalk>(client, std::move(root), limits, std::move(done))->next();
}

}  // namespace sftp
