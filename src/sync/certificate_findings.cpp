/*
 * Follows OpenSSL's certificate check during a libcurl transfer and turns what it saw into one
 * sentence for the user. watch_server_certificate notes the URL's host and gives libcurl a
 * callback, which attaches the findings to the SSL_CTX and installs on_verify. During the
 * handshake on_verify finds its way from the store context through the SSL and its SSL_CTX back to
 * the findings, inspects the leaf once and notes issuer errors. untrusted_certificate_text reads
 * the findings afterwards, so the watch has to be set before the transfer starts.
 */
#include "sync/certificate_findings.h"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace webdav {
namespace {
namespace certificate_check {

// A few names are enough to tell the user whom the certificate is for.
constexpr std::size_t kMaxNamesShown = 3;

// Reserved once per process and then reused: on_ssl_context stores under this index and on_verify
// looks under it, so both need the same number. It is negative when OpenSSL could not reserve one.
int findings_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

std::string day_of(const ASN1_TIME* time) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return "an unreadable date";
  char text[16];
  return std::strftime(text, sizeof text, "%Y-%m-%d", &parts) > 0 ? text : "an unreadable date";
}

// Only a result of 1 is a match, since OpenSSL reports errors as negative numbers. A host that is
// not an IP address fails the first check that way and goes on to the name check.
bool names_host(X509* leaf, const std::string& host) {
  if (X509_check_ip_asc(leaf, host.c_str(), 0) == 1) return true;
  return X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr) == 1;
}

// Replaces each byte outside printable ASCII, so control characters in a certificate's name do not
// reach the message: 'a', 0, 'b' becomes "a?b".
std::string printable(const unsigned char* bytes, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  return text;
}

// The length alone tells the family: 4 bytes are IPv4, 16 are IPv6, and another length has no text
// form.
std::string ip_text(const ASN1_OCTET_STRING* ip) {
  const int length = ip == nullptr ? 0 : ASN1_STRING_length(ip);
  char text[INET6_ADDRSTRLEN] = "";
  if ((length == 4 || length == 16) &&
      ::inet_ntop(length == 4 ? AF_INET : AF_INET6, ASN1_STRING_get0_data(ip), text, sizeof text) != nullptr) {
    return text;
  }
  return "an unreadable address";
}

std::vector<std::string> names_of(X509* leaf) {
  std::vector<std::string> names;
  std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> alt(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr)),
      GENERAL_NAMES_free);
  // A certificate without the extension leaves `alt` null and skips the loop. Entries of other
  // types, such as e-mail addresses, are passed over and do not count towards the limit.
  for (int i = 0; alt && i < sk_GENERAL_NAME_num(alt.get()) && names.size() < kMaxNamesShown; ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alt.get(), i);
    if (name->type == GEN_DNS) {
      names.push_back(printable(ASN1_STRING_get0_data(name->d.dNSName), ASN1_STRING_length(name->d.dNSName)));
    } else if (name->type == GEN_IPADD) {
      names.push_back(ip_text(name->d.iPAddress));
    }
  }
  // The common name is only a fallback for a certificate that lists no DNS name or IP address.
  if (!names.empty()) return names;
  char common[256] = "";
  if (X509_NAME_get_text_by_NID(X509_get_subject_name(leaf), NID_commonName, common, sizeof common) > 0) {
    names.push_back(printable(reinterpret_cast<const unsigned char*>(common), static_cast<int>(std::strlen(common))));
  }
  return names;
}

void inspect_leaf(X509* leaf, CertificateFindings& findings) {
  findings.leaf_seen = true;
  findings.self_signed = (X509_get_extension_flags(leaf) & EXFLAG_SS) != 0;
  // The comparison gives 0 for a time it cannot read, so such a date sets neither this field nor
  // the next.
  if (X509_cmp_current_time(X509_get0_notAfter(leaf)) < 0) findings.expired_on = day_of(X509_get0_notAfter(leaf));
  if (X509_cmp_current_time(X509_get0_notBefore(leaf)) > 0) {
    findings.not_valid_until = day_of(X509_get0_notBefore(leaf));
  }
  // Stays empty when the host matches, and also when the certificate carries no name to show.
  if (!names_host(leaf, findings.host)) findings.issued_for = names_of(leaf);
}

// A leaf that signed itself has an error code of its own, which is not listed here; inspect_leaf
// reports that case through self_signed.
bool is_issuer_error(int error) {
  return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
         error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE || error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN;
}

// Records and passes OpenSSL's own verdict on, unchanged.
int on_verify(int verdict, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* findings = ssl == nullptr ? nullptr
                                  : static_cast<CertificateFindings*>(
                                        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), findings_index()));
  // Without findings attached there is nothing to record, and the handshake goes on as OpenSSL
  // decided.
  if (findings == nullptr) return verdict;
  // OpenSSL can call this several times for one chain. The store's certificate is the leaf at
  // every depth, so leaf_seen keeps it from being inspected again.
  if (X509* leaf = X509_STORE_CTX_get0_cert(store); leaf != nullptr && !findings->leaf_seen) {
    inspect_leaf(leaf, *findings);
  }
  if (verdict == 0 && is_issuer_error(X509_STORE_CTX_get_error(store))) findings->unknown_issuer = true;
  return verdict;
}

CURLcode on_ssl_context(CURL*, void* context, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(context);
  // Failing to attach the findings is not an error of the transfer: verification runs as before,
  // and only the later message has less to tell.
  if (findings_index() < 0 || SSL_CTX_set_ex_data(ctx, findings_index(), user) != 1) return CURLE_OK;
  // libcurl has chosen the mode; only the callback is added.
  SSL_CTX_set_verify(ctx, SSL_CTX_get_verify_mode(ctx), on_verify);
  return CURLE_OK;
}

std::string host_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return {};
  }
  // Copied first, because the string belongs to libcurl and is freed on the next line.
  std::string text = host;
  curl_free(host);
  // "[::1]" becomes "::1", the form the certificate's IP check can parse.
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace certificate_check
}  // namespace

void watch_server_certificate(CURL* easy, const std::string& url, CertificateFindings& findings) {
  findings.host = certificate_check::host_of(url);
  if (findings.host.empty()) return;
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, certificate_check::on_ssl_context);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &findings);
}

std::string untrusted_certificate_text(const CertificateFindings& findings) {
  std::vector<std::string> reasons;
  if (findings.self_signed) reasons.emplace_back("it is self-signed");
  // A self-signed certificate is its own issuer, so the unknown issuer would only repeat the first
  // reason.
  if (findings.unknown_issuer && !findings.self_signed) reasons.emplace_back("its issuer is unknown to this machine");
  if (!findings.expired_on.empty()) reasons.push_back("it expired on " + findings.expired_on);
  if (!findings.not_valid_until.empty()) reasons.push_back("it is not valid until " + findings.not_valid_until);
  if (!findings.issued_for.empty()) {
    reasons.push_back("it was issued for " + certificate_check::joined(findings.issued_for, ", ") + ", not " + findings.host);
  }
  std::string text = "the server's certificate is not trusted on this machine";
  // Reasons are parted by semicolons because the names inside one of them are already parted by
  // commas.
  if (!reasons.empty()) text += " (" + certificate_check::joined(reasons, "; ") + ")";
  return text + " \u2014 to trust it, add it or the authority that issued it to the system's certificate store";
}

}  // namespace webdav
