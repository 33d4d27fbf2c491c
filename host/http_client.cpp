#include "host/http_client.h"

#include <ctype.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>

#include "host/storage.h"
#include "host/trace_log.h"

namespace {

// OpenSSL's "do not check certificate dates" verification flag.
const unsigned long OPENSSL_NO_CHECK_TIME_FLAG = 0x200000UL;

// Bundle used when a request names none.
std::string& defaultCaBundle() {
  static std::string path = HTTP_CA_BUNDLE_PATH;
  return path;
}

// Set while the program shuts down: running transfers end at once.
std::atomic<bool> gTransfersAborted{false};
// A transfer looks at the abort flag at least this often.
const int ABORT_CHECK_INTERVAL_MS = 50;

void curlGlobalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body of one transfer goes, and how much of it went.
struct BodyTransfer {
  const HttpBodySink* sink = nullptr;
  size_t bytes = 0;
  bool overLimit = false;
  bool sinkStopped = false;
};

size_t onBodyBytes(char* ptr, size_t size, size_t count, void* userdata) {
  BodyTransfer* transfer = static_cast<BodyTransfer*>(userdata);
  size_t len = size * count;
  if (len > HTTP_BODY_LIMIT_BYTES - transfer->bytes) {
    transfer->overLimit = true;
    return 0;  // ends the transfer with a write error
  }
  if (len > 0 && !(*transfer->sink)(ptr, len)) {
    transfer->sinkStopped = true;
    return 0;
  }
  transfer->bytes += len;
  return len;
}

// Keeps the header lines of the final response; a new status line (after a
// redirect or an interim 1xx answer) starts over.
size_t onHeaderLine(char* ptr, size_t size, size_t count, void* userdata) {
  std::string* lines = static_cast<std::string*>(userdata);
  size_t len = size * count;
  if (len >= 5 && strncmp(ptr, "HTTP/", 5) == 0) {
    lines->clear();
    return len;
  }
  std::string line(ptr, len);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (!line.empty() && lines->size() < 65536) lines->append(line).append("\r\n");
  return len;
}

// Certificate dates are not checked (the chain still is), like the original's
// "ignore date errors". OpenSSL is reached through the symbols libcurl loaded.
CURLcode relaxCertificateDates(CURL*, void* sslCtx, void*) {
  typedef void* (*GetStoreFn)(const void*);
  typedef int (*SetFlagsFn)(void*, unsigned long);
  static GetStoreFn getStore = (GetStoreFn)dlsym(RTLD_DEFAULT, "SSL_CTX_get_cert_store");
  static SetFlagsFn setFlags = (SetFlagsFn)dlsym(RTLD_DEFAULT, "X509_STORE_set_flags");
  if (getStore == nullptr || setFlags == nullptr || sslCtx == nullptr) return CURLE_OK;
  void* store = getStore(sslCtx);
  if (store != nullptr) setFlags(store, OPENSSL_NO_CHECK_TIME_FLAG);
  return CURLE_OK;
}

bool hasHeaderNamed(const std::string& headers, const char* name) {
  size_t nameLen = strlen(name);
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t end = headers.find("\r\n", pos);
    if (end == std::string::npos) end = headers.size();
    if (end - pos > nameLen && headers[pos + nameLen] == ':' &&
        strncasecmp(headers.c_str() + pos, name, nameLen) == 0) {
      return true;
    }
    pos = end + 2;
  }
  return false;
}

// libcurl drops a "Name:" entry with nothing after the colon (it only removes
// a header of its own then); "Name;" is its form for a header sent empty.
std::string curlHeaderEntry(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return line;
  if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
  return line.substr(0, colon) + ";";
}

curl_slist* buildHeaderList(const std::string& headers) {
  curl_slist* list = curl_slist_append(nullptr, "Pragma: no-cache");
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t end = headers.find("\r\n", pos);
    if (end == std::string::npos) end = headers.size();
    if (end > pos) list = curl_slist_append(list, curlHeaderEntry(headers.substr(pos, end - pos)).c_str());
    pos = end + 2;
  }
  // libcurl would send "Accept: */*" of its own; only the caller's goes out.
  if (!hasHeaderNamed(headers, "Accept")) list = curl_slist_append(list, "Accept:");
  return list;
}

// The chain must lead to the CA bundle (the default bundle when null or
// empty); host-name and date mismatches are tolerated.
void applyTlsRules(CURL* curl, const char* caBundlePath) {
  const char* ca =
      (caBundlePath == nullptr || *caBundlePath == '\0') ? defaultCaBundle().c_str() : caBundlePath;
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);  // host-name mismatches are tolerated
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, relaxCertificateDates);
}

void applyTimeouts(CURL* curl, const DesktopHttpRequest& request) {
  long connectMs = request.connectTimeoutMs > 0 ? request.connectTimeoutMs : HTTP_CONNECT_TIMEOUT_DEFAULT_MS;
  long readMs = request.readTimeoutMs > 0 ? request.readTimeoutMs : HTTP_READ_TIMEOUT_DEFAULT_MS;
  long limitMs = request.requestLimitMs > 0 ? request.requestLimitMs : HTTP_REQUEST_LIMIT_MS;
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  // Idle time-out: less than one byte per second for the read time-out ends it.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (readMs + 999) / 1000);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limitMs);
}

void applyRequestRules(CURL* curl, const DesktopHttpRequest& request) {
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                   (long)(request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)HTTP_BODY_LIMIT_BYTES);
  String ua = stripHeaderLineBreaks(request.userAgent);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, ua.isEmpty() ? HTTP_DEFAULT_USER_AGENT : ua.c_str());
  applyTlsRules(curl, request.caBundlePath.c_str());
  applyTimeouts(curl, request);
}

String bodyLimitText(const char* what) {
  char text[96];
  snprintf(text, sizeof(text), "%s exceeds the %lu-byte limit", what, (unsigned long)HTTP_BODY_LIMIT_BYTES);
  return String(text);
}

String curlFailureText(CURLcode rc, const BodyTransfer& transfer) {
  char text[512];
  snprintf(text, sizeof(text), "curl_easy_perform failed (%d: %s)", (int)rc, curl_easy_strerror(rc));
  String out(text);
  if (transfer.overLimit || rc == CURLE_FILESIZE_EXCEEDED) {
    out += String("; ") + bodyLimitText("response body");
  }
  if (transfer.sinkStopped) out += "; stopped by the receiver";
  return out;
}

// Runs the transfer like curl_easy_perform, but wakes every
// ABORT_CHECK_INTERVAL_MS to end it at once when the program shuts down.
// A kept multi handle (whose cache holds the open connections) is used and
// left alive; without one a multi handle lives for this transfer only.
CURLcode performAbortable(CURL* curl, CURLM* keptMulti) {
  CURLM* multi = keptMulti != nullptr ? keptMulti : curl_multi_init();
  if (multi == nullptr) return curl_easy_perform(curl);
  curl_multi_add_handle(multi, curl);
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      }
      break;
    }
    if (gTransfersAborted.load()) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, ABORT_CHECK_INTERVAL_MS, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  if (multi != keptMulti) curl_multi_cleanup(multi);
  return result;
}

}  // namespace

struct HttpSession::Handles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

HttpSession::HttpSession() = default;

HttpSession::~HttpSession() {
  if (handles_ == nullptr) return;
  if (handles_->easy != nullptr) curl_easy_cleanup(handles_->easy);
  if (handles_->multi != nullptr) curl_multi_cleanup(handles_->multi);
  delete handles_;
}

namespace {

// The easy handle of a transfer: the session's, reset to no options but
// keeping its connections, or a new one (session null).
CURL* transferHandle(HttpSession* session, CURLM*& multi) {
  multi = nullptr;
  if (session == nullptr) return curl_easy_init();
  if (session->handles() == nullptr) session->setHandles(new HttpSession::Handles);
  HttpSession::Handles& h = *session->handles();
  if (h.easy == nullptr) h.easy = curl_easy_init();
  if (h.multi == nullptr) h.multi = curl_multi_init();
  if (h.easy != nullptr) curl_easy_reset(h.easy);
  multi = h.multi;
  return h.easy;
}

// One transfer through libcurl, the body handed to the sink. False when it
// failed or broke off (code -2 and the error set); the status line, the
// final headers and the byte count are kept either way.
bool runCurlTransfer(const DesktopHttpRequest& request, const HttpBodySink& sink,
                     DesktopHttpResponse& response, HttpSession* session) {
  curlGlobalInitOnce();
  CURLM* multi = nullptr;
  CURL* curl = transferHandle(session, multi);
  if (curl == nullptr) {
    response.error = "curl_easy_init failed";
    return false;
  }
  BodyTransfer transfer;
  transfer.sink = &sink;
  std::string headerLines;
  curl_slist* headers = buildHeaderList(request.headers.str());
  applyRequestRules(curl, request);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBodyBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerLines);

  CURLcode rc = performAbortable(curl, multi);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (session == nullptr) {
    curl_easy_cleanup(curl);
  } else {
    curl_easy_reset(curl);  // drops the pointers into this call; the connection stays
  }
  curl_slist_free_all(headers);

  response.headers = String(std::move(headerLines));
  response.status = (int)status;
  response.bodyBytes = transfer.bytes;
  response.sinkStopped = transfer.sinkStopped;
  if (rc != CURLE_OK) {
    response.code = -2;
    response.error = curlFailureText(rc, transfer);
    return false;
  }
  return true;
}

// The code of a complete transfer: its status (200 when none came with a
// body); true for 100..599.
bool acceptStatus(DesktopHttpResponse& response) {
  response.code = response.status;
  if (response.code == 0 && response.bodyBytes > 0) response.code = 200;
  if (response.code < 100 || response.code > 599) {
    char text[64];
    snprintf(text, sizeof(text), "unexpected HTTP status %d", response.code);
    response.error = text;
    return false;
  }
  return true;
}

void traceGetSuccess(const String& url, int code, size_t bytes) {
  if (desktopHttpTraceEnabled() || desktopVerboseTraceEnabled()) {
    desktopTrace("[DESKTOP][HTTP] GET %s -> HTTP %d, %u bytes\n", redactUrlSecrets(url).c_str(), code,
                 (unsigned)bytes);
  }
}

// A transfer that ended because the program shuts down leaves no line.
void traceGetFailure(const String& url, int code, const String& error) {
  if (gTransfersAborted.load()) return;
  desktopTrace("[DESKTOP][HTTP] GET failed: %s -> code %d %s\n", redactUrlSecrets(url).c_str(), code,
               error.c_str());
}

// "file://" + path handed to the sink: 200 when every byte went over, 404
// when the file cannot be read; -2 over the cap (nothing is handed over when
// the size shows it at once), on a read error or when the sink stopped.
void streamLocalFile(const String& url, const HttpBodySink& sink, DesktopHttpResponse& response) {
  String path = url.substring(7);
  struct stat st;
  bool overLimit = stat(path.c_str(), &st) == 0 && (uint64_t)st.st_size > HTTP_BODY_LIMIT_BYTES;
  DesktopFileRead read = DesktopFileRead::STOPPED;
  if (!overLimit) {
    read = desktopReadFileInPieces(path, [&](const char* data, size_t n) {
      if (n > HTTP_BODY_LIMIT_BYTES - response.bodyBytes) {
        overLimit = true;
        return false;
      }
      if (!sink(data, n)) {
        response.sinkStopped = true;
        return false;
      }
      response.bodyBytes += n;
      return true;
    });
  }
  response.code = -2;
  if (overLimit) {
    response.error = bodyLimitText("local file");
  } else if (response.sinkStopped) {
    response.error = "local file read stopped by the receiver";
  } else if (read == DesktopFileRead::READ_FAILED) {
    response.error = "local file read failed";
  } else {
    response.code = read == DesktopFileRead::DONE ? 200 : 404;
  }
  response.status = response.code > 0 ? response.code : 0;
}

bool isSecretParameterName(const std::string& raw) {
  std::string name;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = (unsigned char)raw[i];
    if (c == '%' && i + 2 < raw.size() && isxdigit((unsigned char)raw[i + 1]) &&
        isxdigit((unsigned char)raw[i + 2])) {
      c = (unsigned char)strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16);
      i += 2;
    }
    name.push_back((char)tolower(c));
  }
  return name == "appid" || name == "apikey" || name == "api_key" || name == "key" || name == "token";
}

// "scheme://user:password@host" loses the password.
std::string redactUserInfo(const std::string& url) {
  size_t scheme = 0;
  while (scheme < url.size()) {
    unsigned char c = (unsigned char)url[scheme];
    if (!isalnum(c) && c != '+' && c != '.' && c != '-') break;
    ++scheme;
  }
  if (scheme == 0 || url.compare(scheme, 3, "://") != 0) return url;  // no scheme at the start
  size_t hostStart = scheme + 3;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  size_t at = url.rfind('@', hostEnd);
  if (at == std::string::npos || at < hostStart) return url;
  size_t colon = url.find(':', hostStart);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------

void desktopHttpGlobalInit() { curlGlobalInitOnce(); }

void desktopHttpAbortTransfers(bool aborted) { gTransfersAborted.store(aborted); }

bool desktopHttpTransfersAborted() { return gTransfersAborted.load(); }

void desktopHttpSetCaBundle(const char* path) {
  defaultCaBundle() = (path == nullptr || *path == '\0') ? HTTP_CA_BUNDLE_PATH : path;
}

String stripHeaderLineBreaks(const String& text) {
  std::string out;
  out.reserve(text.length());
  for (char c : text.str()) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return String(std::move(out));
}

String redactUrlSecrets(const String& url) {
  std::string s = redactUserInfo(url.str());
  size_t q = s.find('?');
  if (q == std::string::npos) return String(std::move(s));
  size_t end = s.find('#', q);
  if (end == std::string::npos) end = s.size();
  std::string out = s.substr(0, q + 1);
  size_t pos = q + 1;
  while (pos <= end) {
    size_t amp = s.find('&', pos);
    if (amp == std::string::npos || amp > end) amp = end;
    std::string param = s.substr(pos, amp - pos);
    size_t eq = param.find('=');
    if (eq != std::string::npos && isSecretParameterName(param.substr(0, eq))) {
      param = param.substr(0, eq + 1) + "***";
    }
    out += param;
    if (amp < end) out += '&';
    pos = amp + 1;
  }
  out += s.substr(end);
  return String(std::move(out));
}

bool desktopHttpGetWithCurl(const DesktopHttpRequest& request, DesktopHttpResponse& response,
                            HttpSession* session) {
  response = DesktopHttpResponse();
  std::string body;
  HttpBodySink keep = [&body](const char* data, size_t len) {
    body.append(data, len);
    return true;
  };
  // A broken transfer never passes for a complete answer, whatever the
  // status line said: the partial body is dropped.
  if (!runCurlTransfer(request, keep, response, session)) return false;
  response.body = String(std::move(body));
  return acceptStatus(response);
}

int desktopHttpGetStream(const DesktopHttpRequest& request, const HttpBodySink& sink,
                         DesktopHttpResponse& response) {
  response = DesktopHttpResponse();
  if (request.url.startsWith("file://")) {
    streamLocalFile(request.url, sink, response);
    if (response.code < 0) traceGetFailure(request.url, response.code, response.error);
    return response.code;
  }
  if (runCurlTransfer(request, sink, response, nullptr) && acceptStatus(response)) {
    traceGetSuccess(request.url, response.code, response.bodyBytes);
  } else {
    if (response.code == 0) response.code = -2;
    traceGetFailure(request.url, response.code, response.error);
  }
  return response.code;
}

// ---- MemoryStream ----------------------------------------------------------

void MemoryStream::setData(const String& text) {
  data_ = text;
  pos_ = 0;
}

int MemoryStream::available() { return pos_ < data_.length() ? (int)(data_.length() - pos_) : 0; }

int MemoryStream::read() {
  if (pos_ >= data_.length()) return -1;
  return (unsigned char)data_.str()[pos_++];
}

size_t MemoryStream::readBytes(uint8_t* buf, size_t n) {
  if (buf == nullptr || n == 0) return 0;
  size_t left = (size_t)available();
  size_t count = n < left ? n : left;
  if (count > 0) memcpy(buf, data_.str().data() + pos_, count);
  pos_ += (unsigned int)count;
  return count;
}

// ---- HTTPClient ------------------------------------------------------------

HTTPClient::HTTPClient()
    : code_(0),
      connectTimeoutMs_(HTTP_CONNECT_TIMEOUT_DEFAULT_MS),
      readTimeoutMs_(HTTP_READ_TIMEOUT_DEFAULT_MS),
      userAgent_(HTTP_DEFAULT_USER_AGENT),
      requestLimitMs_(HTTP_REQUEST_LIMIT_MS) {}

bool HTTPClient::begin(const String& url) {
  url_ = url;
  return !url_.isEmpty();
}

void HTTPClient::setUserAgent(const String& ua) {
  String clean = stripHeaderLineBreaks(ua);
  if (!clean.isEmpty()) userAgent_ = clean;
}

void HTTPClient::addHeader(const String& name, const String& value) {
  String cleanName = stripHeaderLineBreaks(name);
  if (cleanName.isEmpty()) return;
  headers_ += cleanName;
  headers_ += ": ";
  headers_ += stripHeaderLineBreaks(value);
  headers_ += "\r\n";
}

// "file://" + local path: 200 with the file's bytes, 404 when it cannot be read.
int HTTPClient::getLocalFile() {
  String path = url_.substring(7);
  struct stat st;
  bool tooBig = stat(path.c_str(), &st) == 0 && (uint64_t)st.st_size > HTTP_BODY_LIMIT_BYTES;
  bool ok = false;
  String data = tooBig ? String() : desktopReadWholeFile(path, ok);
  if (tooBig || data.length() > HTTP_BODY_LIMIT_BYTES) {
    code_ = -2;
    traceGetFailure(url_, code_, bodyLimitText("local file"));
  } else {
    code_ = ok ? 200 : 404;
    body_ = data;
  }
  stream_.setData(body_);
  return code_;
}

int HTTPClient::GET() {
  body_ = String();
  code_ = 0;
  responseHeaders_ = String();
  if (url_.startsWith("file://")) return getLocalFile();

  DesktopHttpRequest request;
  request.url = url_;
  request.headers = headers_;
  request.userAgent = userAgent_;
  request.connectTimeoutMs = connectTimeoutMs_;
  request.readTimeoutMs = readTimeoutMs_;
  request.requestLimitMs = requestLimitMs_;
  request.caBundlePath = caBundlePath_;
  DesktopHttpResponse response;
  bool ok = desktopHttpGetWithCurl(request, response, session_);
  code_ = response.code;
  responseHeaders_ = response.headers;
  if (ok) {
    traceGetSuccess(url_, code_, response.body.length());
  } else {
    if (code_ == 0) code_ = -2;
    traceGetFailure(url_, code_, response.error);
  }
  body_ = response.body;
  stream_.setData(body_);
  return code_;
}

Stream* HTTPClient::getStreamPtr() {
  stream_.rewind();
  return &stream_;
}

bool HTTPClient::connected() { return stream_.available() > 0; }

String HTTPClient::header(const char* name) const {
  if (name == nullptr || *name == '\0') return String();
  const std::string& lines = responseHeaders_.str();
  size_t nameLen = strlen(name);
  size_t pos = 0;
  while (pos < lines.size()) {
    size_t end = lines.find("\r\n", pos);
    if (end == std::string::npos) end = lines.size();
    if (end - pos > nameLen && lines[pos + nameLen] == ':' &&
        strncasecmp(lines.c_str() + pos, name, nameLen) == 0) {
      String value(lines.substr(pos + nameLen + 1, end - pos - nameLen - 1));
      value.trim();
      return value;
    }
    pos = end + 2;
  }
  return String();
}
