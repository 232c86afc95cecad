#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace webdav {

// What the TLS handshake saw wrong with the server's own certificate. The
// check watches the verification and never changes its verdict.
struct CertificateFindings {
  std::string host;  // as the URL names it, without IPv6 brackets
  bool leaf_seen = false;
  bool self_signed = false;
  bool unknown_issuer = false;
  std::string expired_on;       // "YYYY-MM-DD", empty while valid
  std::string not_valid_until;  // "YYYY-MM-DD", empty once valid
  std::vector<std::string> issued_for;  // the names, when none is `host`
};

// Sets up `easy` so that a handshake for `url` fills `findings`; they must
// outlive the transfer. A URL without a host is left to libcurl to refuse.
void watch_server_certificate(CURL* easy, const std::string& url, CertificateFindings& findings);

// "the server's certificate is not trusted on this machine (…) — …".
std::string untrusted_certificate_text(const CertificateFindings& findings);

}  // namespace webdav
