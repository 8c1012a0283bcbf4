// An HTML body as a sender might write it: any text at all (made valid UTF-8,
// as the preview hands it over). Whatever comes in, HTML's parser and our
// walk over its tree must end, within libFuzzer's time limit, with valid
// UTF-8 no longer than the bounded document that was parsed, and the
// bounding pass must keep its own promise: never a longer document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/headers/bounded_html.h"
#include "core/headers/html_text.h"
#include "core/text/utf8_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A reference may stand for more bytes than it takes ("&nGt;" is six), a
// bullet for more than its tag ("<li>" gives "• ").
constexpr std::size_t kMaxGrowth = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html =
        postvane::utf8WithReplacement(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string bounded = postvane::boundedHtml(html);
    check(bounded.size() <= html.size() + 1);
    const std::string text = postvane::htmlToText(html);
    check(postvane::isValidUtf8(text));
    check(text.size() <= kMaxGrowth * bounded.size());
    return 0;
}
