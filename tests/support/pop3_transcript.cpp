/*
 * Builds the steps of scripted POP3 sessions, from a single exchange up to a login followed by
 * STAT. Most builders return one command with its reply, and the two then() overloads join such
 * pieces in the order given. No state is kept between calls.
 */
#include "support/pop3_transcript.h"

namespace postvane::test {
namespace {

// "<word> <n>\r\n", appended piece by piece: GCC 12 at -O3 takes a chain of
// + on temporaries for overlapping copies (-Wrestrict).
std::string commandLine(std::string_view word, std::int64_t n) {
    std::string text(word);
    text.append(" ").append(std::to_string(n)).append("\r\n");
    return text;
}

std::string okLine(std::int64_t first, std::int64_t second) {
    // okLine(2, 320) gives "+OK 2 320\r\n", the shape both STAT and a LIST for one message answer
    // with.
    std::string text = "+OK ";
    text.append(std::to_string(first)).append(" ").append(std::to_string(second)).append("\r\n");
    return text;
}

}  // namespace

Transcript greeting(std::string_view text) {
    // The text is used as given, so the caller supplies its line end.
    return {S(std::string(text))};
}

Transcript capa(std::string_view reply) {
    return {C("CAPA\r\n"), S(std::string(reply))};
}

Transcript userAndPass(const Login& how) {
    std::string user = "USER ";
    user.append(how.user).append("\r\n");
    std::string pass = "PASS ";
    pass.append(how.password).append("\r\n");
    return {C(user), S(how.userReply), C(pass), S(how.passReply)};
}

Transcript login(const Login& how) {
    return then({greeting(how.greeting), capa(how.capaReply), userAndPass(how)});
}

Transcript stat(std::int64_t count, std::int64_t octets) {
    return {C("STAT\r\n"), S(okLine(count, octets))};
}

Transcript loginAndStat(std::int64_t count, std::int64_t octets, const Login& how) {
    return then(login(how), stat(count, octets));
}

Transcript listed(std::int64_t n, std::int64_t size, std::string_view header) {
    std::string top = "TOP ";
    top.append(std::to_string(n)).append(" 0\r\n");
    std::string block = "+OK\r\n";
    // The lone dot ends the multi-line reply. A header with its own final \r\n gets an empty line
    // before the dot: "Subject: a\r\n" becomes "Subject: a\r\n\r\n.\r\n".
    block.append(header).append("\r\n.\r\n");
    return {C(commandLine("LIST", n)), S(okLine(n, size)), C(top), S(block)};
}

Transcript dele(std::int64_t n, std::string_view reply) {
    return {C(commandLine("DELE", n)), S(std::string(reply))};
}

Transcript quit(std::string_view reply) {
    return {C("QUIT\r\n"), S(std::string(reply))};
}

// steps is taken by value, so the caller's transcript stays unchanged.
Transcript then(Transcript steps, const Transcript& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

Transcript then(const std::vector<Transcript>& parts) {
    Transcript steps;
    for (const Transcript& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

}  // namespace postvane::test
