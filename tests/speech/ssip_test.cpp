// The protocol's pieces without a server: which reply lines are SSIP, the text of a SPEAK's
// data, and where the server is found.
#include "speech/ssip.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brackwell::speech::ssip {
namespace {

// The accepted codes here begin with 1, 2, 5 or 7; 099, 600 and 800 are refused although they have
// three digits and a space. A space after the code marks the last line of a reply and a dash one
// that more lines follow. The bare "225" fails for want of either, while "100 " passes with no
// text.
TEST(SsipTest, OnlyThreeDigitsOfADefinedClassThenASpaceOrDashAreAReplyLine) {
    struct Case {
        std::string_view line;
        // Empty when the line must be refused; `last` is then not compared.
        std::optional<int> code;
        bool last;
    };
    for (const Case& c :
         {Case{"225 OK MESSAGE QUEUED", 225, true}, Case{"225-17", 225, false},
          Case{"501 ERR INVALID ENCODING", 501, true}, Case{"702 END", 702, true},
          Case{"100 ", 100, true}, Case{"", {}, false}, Case{"huh what?", {}, false},
          Case{"099 weird", {}, false}, Case{"600 six", {}, false}, Case{"800 eight", {}, false},
          Case{"225", {}, false}, Case{"225OK", {}, false}, Case{"22a ok", {}, false},
          Case{"HTTP/1.1 400 Bad Request", {}, false}}) {
        SCOPED_TRACE(c.line);
        const auto reply = parse_reply_line(c.line);
        // An assertion that ends the test, because the lines below dereference both optionals;
        // past it, an empty `reply` means that a refusal was expected.
        ASSERT_EQ(reply.has_value(), c.code.has_value());
        if (!reply) continue;
        EXPECT_EQ(reply->code, *c.code);
        EXPECT_EQ(reply->last, c.last);
    }
}

// Well-formed sequences of two, three and four bytes pass unchanged. In a bad sequence each byte
// gets its own U+FFFD, so the three bytes of the surrogate give three of them.
TEST(SsipTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        std::string_view in, out;
    };
    for (const Case& c : {Case{"caf\xC3\xA9 \xE2\x99\x9E \xF0\x9F\x98\x80",
                               "caf\xC3\xA9 \xE2\x99\x9E \xF0\x9F\x98\x80"},
                          Case{"caf\xE9", "caf\uFFFD"},                          // Latin-1
                          Case{"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong '/'
                          Case{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
                          Case{"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // > U+10FFFF
                          Case{"\xE2\x99", "\uFFFD\uFFFD"},                      // cut short
                          Case{"\xFF", "\uFFFD"}}) {
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    }
}

TEST(SsipTest, SpeakDataHasCrLfLinesEscapedDotsAndTheClosingDot) {
    EXPECT_EQ(speak_data("e4"), "e4\r\n.\r\n");
    // LF, CR LF and a lone CR each end one line; the pair counts once, so no empty line appears
    // between b and c.
    EXPECT_EQ(speak_data("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd\r\n.\r\n");
    // A dot that opens a line is doubled, or the text's own "." line would end the data early and
    // SPEAK would be read as a command.
    EXPECT_EQ(speak_data(".\r\n.\r\nSPEAK"), "..\r\n..\r\nSPEAK\r\n.\r\n");
    // The tab, 0x01 and 0x7F each become one space, hence the two at the end.
    EXPECT_EQ(speak_data("tab\there\x01\x7F"), "tab here  \r\n.\r\n");
    EXPECT_EQ(speak_data(""), "\r\n.\r\n");
}

TEST(SsipTest, TheAddressIsFoundAsTheServersLibraryFindsIt) {
    struct Case {
        const char* speechd_address;  // null: unset
        const char* runtime;
        std::string expected;  // "unix:PATH", "inet:HOST:PORT" or the start of the reason
        bool given;
    };
    // A bare "unix_socket" takes its path from the runtime directory yet still counts as given.
    // "inet_socket:localhost" has no port and gets 6560.
    for (const Case& c :
         {Case{nullptr, "/run/user/1000", "unix:/run/user/1000/speech-dispatcher/speechd.sock",
               false},
          Case{"unix_socket:/tmp/s", "/run/user/1000", "unix:/tmp/s", true},
          Case{"unix_socket", "/run/x", "unix:/run/x/speech-dispatcher/speechd.sock", true},
          Case{"inet_socket:127.0.0.1:7000", nullptr, "inet:127.0.0.1:7000", true},
          Case{"inet_socket:localhost", nullptr, "inet:127.0.0.1:6560", true},
          Case{"dbus:session", nullptr, "SPEECHD_ADDRESS \"dbus:session\" names no method",
               true}}) {
        SCOPED_TRACE(c.speechd_address ? c.speechd_address : "(unset)");
        if (c.speechd_address) ::setenv("SPEECHD_ADDRESS", c.speechd_address, 1);
        if (c.runtime) ::setenv("XDG_RUNTIME_DIR", c.runtime, 1);
        const auto found = address_from_environment();
        ::unsetenv("SPEECHD_ADDRESS");
        ::unsetenv("XDG_RUNTIME_DIR");
        if (const auto* reason = std::get_if<std::string>(&found)) {
            // `rfind` from position 0 matches just at the start, so the reason may run on after
            // the expected words.
            EXPECT_EQ(reason->rfind(c.expected, 0), 0u) << *reason;
            continue;
        }
        const Address& a = std::get<Address>(found);
        EXPECT_EQ(a.inet ? "inet:" + a.host + ":" + a.port : "unix:" + a.path, c.expected);
        EXPECT_EQ(a.given, c.given);
    }
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:/" + std::string(200, 'x')).c_str(), 1);
    // The path has 201 characters, more than the 108 bytes Linux has for one in `sockaddr_un`.
    const auto too_long = address_from_environment();
    ::unsetenv("SPEECHD_ADDRESS");
    ASSERT_TRUE(std::holds_alternative<std::string>(too_long));
    EXPECT_EQ(
        std::get<std::string>(too_long).rfind("the speech server's socket path is too long", 0),
        0u);
}

}  // namespace
}  // namespace brackwell::speech::ssip
