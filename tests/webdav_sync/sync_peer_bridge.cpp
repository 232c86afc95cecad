// The backend half of the page's sync peer test: starts a real Apache
// mod_dav, prints its collection, login and the document's file as one
// JSON line, then answers
// the sync commands it reads on stdin, one JSON request per line, through
// the real dispatcher. It ends, and stops Apache, at the end of its input.
//
// Request: {"id": 1, "cmd": "sync_webdav_pull", "args": {...}}
// Answer:  {"id": 1, "ok": true, "value": ...}

#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "commands/tests/dispatch_harness.h"
#include "tests/webdav_fixture/webdav_peers.h"

int main() {
  const std::set<std::string> allowed{"sync_webdav_test", "sync_webdav_pull", "sync_webdav_push"};
  webdav::testing::ApacheDav dav;
  commands::testing::DispatchHarness harness;
  std::cout << nlohmann::json{{"url", dav.url("sync/")},
                              {"username", "alice"},
                              {"password", "s3cret"},
                              {"document", dav.file("sync/tolmo-sync.age").string()}}
                   .dump()
            << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto request = nlohmann::json::parse(line, nullptr, false);
    nlohmann::json answer{{"id", request.is_object() ? request.value("id", nlohmann::json()) : nlohmann::json()}};
    const std::string cmd = request.is_object() ? request.value("cmd", std::string()) : std::string();
    if (!allowed.contains(cmd)) {
      answer["ok"] = false;
      answer["value"] = "the bridge serves only the sync commands, not " + cmd;
    } else {
      const auto reply = harness.call(cmd, request.value("args", nlohmann::json::object()).dump());
      answer["ok"] = reply.ok;
      answer["value"] = reply.value;
    }
    std::cout << answer.dump() << std::endl;
  }
  return 0;
}
