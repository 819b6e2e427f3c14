/*
 * Runs one blocking HTTP(S) request on a fresh curl easy handle. The scheme is checked first and
 * libcurl's global state is set up once per process. The body is collected through a capped write
 * callback, and cancel is polled through the progress callback. Curl's result code, then the final
 * status, decide the error text.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace platform {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  // call_once keeps concurrent first requests from running curl_global_init twice, which libcurl
  // does not allow in parallel.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpRequest* request;
  std::string* body;
};

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // min keeps the subtraction from wrapping once the body is full: with a cap of 1048576, 1048000
  // held and 16384 arriving, room is 576, so only 576 bytes are kept.
  const std::size_t room = transfer->request->maxResponseBytes - std::min(
      transfer->body->size(), transfer->request->maxResponseBytes);
  transfer->body->append(data, std::min(bytes, room));
  // Reporting every byte as taken lets the transfer run on past the cap; any other count would
  // make curl fail it.
  return bytes;
}

int WatchCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* request = static_cast<const HttpRequest*>(user);
  // A nonzero return makes curl abort the transfer, which comes back as a "Network error"
  // response.
  return request->cancel != nullptr && request->cancel->load() ? 1 : 0;
}

bool IsHttpUrl(const std::string& url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

HttpResponse PerformHttpRequest(const HttpRequest& request) {
  HttpResponse response;
  if (!IsHttpUrl(request.url)) {
    response.error = "Bad URL";
    return response;
  }
  InitCurlOnce();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
  if (!curl) {
    response.error = "Network error (no transfer handle)";
    return response;
  }
  CURL* handle = curl.get();
  // An empty "Expect:" removes the header curl would add to POSTs, so the body goes out without
  // waiting for a 100 Continue.
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                               curl_slist_free_all);
  Transfer transfer{&request, &response.body};
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // The progress callback, and so the cancel check, runs only with progress enabled.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchCancel);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &request);
  if (request.postBody) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
  const CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    response.error = "Bad URL";
    return response;
  }
  if (code != CURLE_OK) {
    response.error = "Network error (" + std::to_string(static_cast<int>(code)) + ": " +
                     curl_easy_strerror(code) + ")";
    return response;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  // With the default limit of 300, a 204 succeeds while a 301 or 404 gives "HTTP 301" or "HTTP
  // 404"; the body is kept either way.
  if (response.status < 200 || response.status >= request.firstFailingStatus) {
    response.error = "HTTP " + std::to_string(response.status);
  }
  return response;
}

}  // namespace platform
