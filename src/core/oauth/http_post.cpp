/*
 * Posts a form to a token endpoint through libcurl and reports how that ended: answered, with
 * status and body, or failed, with a kind and a text. The address and the needed libraries are
 * checked before a byte is sent. The transfer runs on a multi handle, which gives control back
 * between slices so that a cancelled run can stop it. An HTTP error status still counts as
 * answered, and judging it is left to the caller.
 */
#include "core/oauth/http_post.h"

#include <cstdlib>
#include <memory>

#include "core/oauth/curl_library.h"
#include "core/oauth/endpoint_address.h"
#include "core/oauth/json_library.h"
#include "core/run/wait.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// The transfer's state: the body read so far, and whether it outgrew the cap.
struct Body {
    std::string bytes;
    bool tooLarge = false;
};

// libcurl calls this for each piece of the body and takes a return other than the piece's length
// as a failure. The cap is tested before the append, so `bytes` never grows past
// kMaxTokenResponseBytes.
std::size_t keepBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const std::size_t length = size * count;
    if (body->bytes.size() + length > kMaxTokenResponseBytes) {
        body->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body->bytes.append(data, length);
    return length;
}

// libcurl's own trust store is compiled in and ignores the variables
// OpenSSL reads, so they are handed on: a token request trusts what a POP3
// connection trusts.
void trustAsTheMailConnections(const CurlLibrary& curl, CURL* handle) {
    // A variable that is unset or empty leaves libcurl's own default in place.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0')
        curl.curl_easy_setopt(handle, CURLOPT_CAINFO, file);
    if (const char* directory = std::getenv("SSL_CERT_DIR");
        directory != nullptr && *directory != '\0')
        curl.curl_easy_setopt(handle, CURLOPT_CAPATH, directory);
}

struct EasyDeleter {
    // unique_ptr calls its deleter only for a handle that is not null, and such a handle came from
    // the library, so curlLibrary() cannot be null here or in the two below.
    void operator()(CURL* handle) const { curlLibrary()->curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curlLibrary()->curl_multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curlLibrary()->curl_slist_free_all(list); }
};

// libcurl keeps the pointers to `form`, `headers` and `body` without copying what they point to,
// so all three must live until the transfer has ended. Number options pass through `...` and are
// read back as long, hence the suffixes and casts: a plain int there would be undefined behaviour.
void configure(const CurlLibrary& curl, CURL* handle, const HttpPost& post, const std::string& form,
               curl_slist* headers, Body& body, long waitSeconds) {
    curl.curl_easy_setopt(handle, CURLOPT_URL, post.url.c_str());
    curl.curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as the answer's status. Following it would take the request to an
    // address that postForm has not checked.
    curl.curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which do not mix with threads.
    curl.curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form.c_str());
    curl.curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl.curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl.curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keepBody);
    curl.curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl.curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names this host; the peer check alone would accept a valid
    // certificate issued for another one.
    curl.curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // This is the lowest version allowed, not the only one.
    curl.curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl.curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, waitSeconds);
    // A silence of the wait's length fails, and so does an answer that drips.
    curl.curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, waitSeconds);
    // The low-speed rule lets an answer of a few bytes a second go on, so this limit on the whole
    // transfer is what ends it.
    curl.curl_easy_setopt(handle, CURLOPT_TIMEOUT, waitSeconds * kReplyTimeFactor);
    curl.curl_easy_setopt(handle, CURLOPT_USERAGENT, "Postvane");
    trustAsTheMailConnections(curl, handle);
}

HttpAnswer ended(HttpEnd end, std::string failure = {}) {
    HttpAnswer answer;
    answer.end = end;
    answer.failure = std::move(failure);
    return answer;
}

HttpEnd endOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpEnd::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpEnd::TimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return HttpEnd::Certificate;
        // The write error of an oversized body is not judged here, as postForm looks at `tooLarge`
        // first.
        default:
            return HttpEnd::Failed;
    }
}

// Runs the transfer of `easy` to its end, or until the run is cancelled.
std::optional<CURLcode> perform(const CurlLibrary& curl, const RunContext& context, CURL* easy) {
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl.curl_multi_init());
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl.curl_multi_add_handle(multi.get(), easy);
    std::optional<CURLcode> result;
    int running = 1;
    while (!result) {
        // Asked before each round, so a run cancelled beforehand sends nothing. Leaving here is
        // the one way to return without a result, which postForm reads as cancelled.
        if (!stillWanted(context)) break;
        if (curl.curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // curl_multi_perform tells only how many transfers still run; how one ended arrives
        // through this queue.
        while (CURLMsg* message = curl.curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        if (!result && running > 0) {
            // Sleeps until a socket is ready or the slice is over, which keeps the loop from
            // spinning.
            curl.curl_multi_poll(multi.get(), nullptr, 0, kPollSliceMs, nullptr);
        }
        // Nothing runs and no end was reported; without a result here the loop would go on for
        // good.
        if (!result && running == 0) result = CURLE_RECV_ERROR;
    }
    // libcurl wants the easy handle taken out before either handle is cleaned up, and `multi` is
    // cleaned up on return.
    curl.curl_multi_remove_handle(multi.get(), easy);
    return result;
}

// The failure of a request that cannot be made for want of libcurl, or of
// json-glib: without it the answer could not be read, and a grant (an
// authorization code is good only once) would be spent for nothing, so
// nothing is sent.
std::optional<HttpAnswer> missingLibrary() {
    if (curlLibrary() == nullptr) {
        return ended(HttpEnd::Failed, ownText(OwnText::FailureNoHttpLibrary));
    }
    if (jsonLibrary() == nullptr) {
        return ended(HttpEnd::Failed, ownText(OwnText::FailureNoJsonLibrary));
    }
    return std::nullopt;
}

}  // namespace

HttpAnswer postForm(const RunContext& context, const HttpPost& post) {
    if (!isPermittedEndpoint(post.url)) {
        return ended(HttpEnd::BadAddress, "not an https address (plain http only to this machine)");
    }
    if (std::optional<HttpAnswer> missing = missingLibrary()) return *missing;
    const CurlLibrary* curl = curlLibrary();
    // Must come before the first handle is made; being static, it runs once and its outcome holds
    // for later posts.
    static const bool initialized = curl->curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, EasyDeleter> easy(initialized ? curl->curl_easy_init() : nullptr);
    if (!easy) return ended(HttpEnd::Failed, curl->curl_easy_strerror(CURLE_FAILED_INIT));
    const std::unique_ptr<curl_slist, ListDeleter> headers(
        curl->curl_slist_append(nullptr, "Accept: application/json"));
    const std::string form = formText(post.fields);
    Body body;
    // A zero must not reach libcurl, which would take it as its own connect time-out and as no
    // limit on the whole transfer.
    const int wait =
        context.waitTimeoutSeconds() > 0 ? context.waitTimeoutSeconds() : kDefaultTokenWaitSeconds;
    configure(*curl, easy.get(), post, form, headers.get(), body, wait);
    const std::optional<CURLcode> code = perform(*curl, context, easy.get());
    if (!code) return ended(HttpEnd::Cancelled);
    // Looked at before the code, because hitting the cap ends the transfer with a write error
    // whose text would hide the reason.
    if (body.tooLarge) {
        return ended(HttpEnd::TooLarge, "the answer is larger than " +
                                            std::to_string(kMaxTokenResponseBytes) + " bytes");
    }
    if (*code != CURLE_OK) return ended(endOf(*code), curl->curl_easy_strerror(*code));
    HttpAnswer answer;
    answer.end = HttpEnd::Answered;
    // libcurl writes a long through this pointer, so the type of `status` is bound to that.
    curl->curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(body.bytes);
    return answer;
}

HttpTransport curlTransport(const RunContext& context) {
    // Borrows the context, which must outlive the transport. Each call makes its own handles, so
    // no connection is carried from one post to the next.
    return [&context](const HttpPost& post) { return postForm(context, post); };
}

}  // namespace postvane
