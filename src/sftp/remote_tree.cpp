#include "sftp/remote_tree.h"

#include <deque>
#include <memory>

#include "sftp/dir_reader.h"
#include "sftp/remote_path.h"
#include "sftp/sftp_error.h"

namespace sftp {
namespace {

class TreeWalk : public std::enable_shared_from_this<TreeWalk> {
 public:
  TreeWalk(Client& client, std::string root, Client::Done<RemoteTree> done)
      : client_(client), done_(std::move(done)) {
    work_.emplace_back(std::move(root), std::filesystem::path());
  }

  void next() {
    if (work_.empty()) return done_(std::move(tree_));
    auto [dir, relative] = std::move(work_.front());
    work_.pop_front();
    read_whole_dir(client_, dir,
                   [self = shared_from_this(), dir, relative](lib::Result<std::vector<NameEntry>> names) {
                     if (!names) return self->done_(names.error());
                     if (!self->add(dir, relative, names.value())) return self->done_(sftp_error("listing too large"));
                     self->next();
                   });
  }

 private:
  bool add(const std::string& dir, const std::filesystem::path& relative, const std::vector<NameEntry>& names) {
    for (const auto& name : names) {
      if (name.attrs.is_symlink()) continue;
      if (++entries_ > kMaxListingEntries) return false;
      std::filesystem::path child = relative / name.filename;
      std::string remote = remote_child_path(dir, name.filename);
      if (name.attrs.is_dir()) {
        tree_.dirs.push_back(child);
        work_.emplace_back(std::move(remote), std::move(child));
      } else {
        tree_.total_bytes += name.attrs.size.value_or(0);
        tree_.files.emplace_back(std::move(child), std::move(remote));
        tree_.file_permissions.push_back(name.attrs.permissions);
      }
    }
    return true;
  }

  Client& client_;
  Client::Done<RemoteTree> done_;
  std::deque<std::pair<std::string, std::filesystem::path>> work_;
  RemoteTree tree_;
  std::size_t entries_ = 0;
};

}  // namespace

void collect_remote_tree(Client& client, std::string root, Client::Done<RemoteTree> done) {
  std::make_shared<TreeWalk>(client, std::move(root), std::move(done))->next();
}

}  // namespace sftp
