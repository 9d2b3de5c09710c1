/*
 * Makes X.509 certificates with OpenSSL and hands them out as PEM text. All of them come from
 * make_cert: a self-signed identity and the CA pass no issuer and sign with their own key, while
 * issue() passes the CA's certificate and key. TestCa keeps both for its lifetime and also writes
 * its certificate to a temporary file, for programs that load trusted CAs by file name. Failed
 * steps checked by require() throw.
 */
#include "fakes/test_certs.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fakes {

namespace {

// Shared by the whole process and atomic, so certificates made on different threads still get
// different serial numbers.
std::atomic<long> g_serial{1000};

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

// The CA signs with RSA: Wine's certificate chain engine now and then finds a
// valid ECDSA certificate signature invalid (CERT_TRUST_IS_NOT_SIGNATURE_VALID
// for one certificate of a run, a different one the next run).
Key make_ca_key() {
  Key key(EVP_RSA_gen(2048));
  require(key != nullptr, "CA key generation");
  return key;
}

bool is_ipv4(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context lets "hash" reach the subject's public key and "keyid" the issuer's identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  require(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `subject_cn` over `key`, signed by `issuer_key` under the
// name of `issuer` (itself when issuer is null).
Cert make_cert(const std::string& subject_cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
               bool is_ca, const std::string& alt_host) {
  Cert cert(X509_new());
  require(cert != nullptr, "allocation");
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), g_serial++);
  // Valid from an hour ago, so a peer whose clock runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vorlink Tests"),
                             -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject_cn.c_str()),
                             -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // Copies the signer's subject, so for a self-signed certificate the name entries above must
  // already be in place.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_extension(cert.get(), signer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_extension(cert.get(), signer, NID_key_usage,
                is_ca ? "critical,keyCertSign,cRLSign,digitalSignature" : "critical,digitalSignature,keyEncipherment");
  // Hashed from the public key, which must therefore be set by now. On the CA this is the
  // identifier that "keyid:always" copies into issued certificates; without it that extension
  // would fail.
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer) add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!alt_host.empty()) {
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, (is_ipv4(alt_host) ? "IP:" : "DNS:") + alt_host);
  }
  // Signing comes last because the signature covers every field and extension set above.
  require(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string to_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
  long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(len));
  BIO_free(bio);
  return pem;
}

std::string to_pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(len));
  BIO_free(bio);
  return pem;
}

}  // namespace

Identity self_signed_identity(const std::string& host) {
  Key key = make_key();
  Cert cert = make_cert(host, key.get(), nullptr, key.get(), false, host);
  return {to_pem(cert.get()), to_pem(key.get())};
}

struct TestCa::State {
  Key key;
  Cert cert;
  std::string pem;
  std::string file;
};

TestCa::TestCa() : state_(std::make_unique<State>()) {
  state_->key = make_ca_key();
  state_->cert = make_cert("Vorlink Test CA", state_->key.get(), nullptr, state_->key.get(), true, "");
  state_->pem = to_pem(state_->cert.get());
  char path[] = "/tmp/vorlink-test-ca-XXXXXX";
  // mkstemp replaces the X's and creates the file, so several CAs alive at once never share one.
  int fd = mkstemp(path);
  require(fd >= 0, "CA file");
  close(fd);
  state_->file = path;
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // constructor returns.
  std::ofstream(state_->file, std::ios::binary) << state_->pem;
}

TestCa::~TestCa() { std::remove(state_->file.c_str()); }

// Each call makes a new key pair; the CA's own key only signs and is not handed out.
Identity TestCa::issue(const std::string& host) const {
  Key key = make_key();
  Cert cert = make_cert(host, key.get(), state_->cert.get(), state_->key.get(), false, host);
  return {to_pem(cert.get()), to_pem(key.get())};
}

const std::string& TestCa::cert_pem() const { return state_->pem; }
const std::string& TestCa::cert_file() const { return state_->file; }

}  // namespace fakes
