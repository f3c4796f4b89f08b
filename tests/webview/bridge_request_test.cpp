/*
 * Tests read_bridge_request, which turns the bridge's JSON text into a kind, a command, the raw
 * args text, a bytes flag and an unescaped text, or refuses it with a message starting "invoke
 * refused:". Further cases bound its nesting depth and total size at kMaxRequestBytes. A
 * HeadlessApp then shows that a command name with bytes that are not UTF-8 gets a "not found"
 * answer without reaching the invoke handler, while an embedded NUL still reaches it.
 */
#include <gtest/gtest.h>

#include <string>

#include "webview/bridge_request.h"
#include "webview/headless.h"

namespace ombrevale::webview {
namespace {

using namespace std::string_literals;

TEST(BridgeRequest, ReadsTheBridgesText) {
    // args_json is expected to hold the args value's text exactly as it stood in the request.
    auto invoke = read_bridge_request(
        R"({"command":"unlock_wallet","kind":"invoke","args":{"walletId":"w","password":"p"}})");
    ASSERT_TRUE(invoke) << invoke.error();
    EXPECT_EQ(invoke->kind, "invoke");
    EXPECT_EQ(invoke->command, "unlock_wallet");
    EXPECT_EQ(invoke->args_json.view(), R"({"walletId":"w","password":"p"})");
    EXPECT_FALSE(invoke->bytes_payload);

    // With "bytes":true the args are a Base64 string, kept as JSON text with its quotes.
    auto bytes =
        read_bridge_request(R"({"command":"x","kind":"invoke","bytes":true,"args":"AQL/"})");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->bytes_payload);
    EXPECT_EQ(bytes->args_json.view(), R"("AQL/")");

    auto version = read_bridge_request(R"({"kind":"app_version"})");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->kind, "app_version");

    // A request without args gets "{}" as its args text.
    auto no_args = read_bridge_request(R"({"command":"security_status","kind":"invoke"})");
    ASSERT_TRUE(no_args);
    EXPECT_EQ(no_args->args_json.view(), "{}");

    auto secret = read_bridge_request(R"({"kind":"copy_secret","text":"k\u00e9y=="})");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->kind, "copy_secret");
    EXPECT_EQ(secret->text.view(), "k\xC3\xA9y==");
    // version's request had no "text" field, so its text is empty.
    EXPECT_TRUE(version->text.empty());
}

TEST(BridgeRequest, NamesAreReadWithTheirLength) {
    struct Case {
        std::string text;
        std::string command;
    };
    const Case cases[] = {
        {R"({"command":"security_status\u0000tail","kind":"invoke","args":{}})",
         "security_status\0tail"s},
        {R"({"command":"security_status\ud800","kind":"invoke","args":{}})",
         "security_status\xEF\xBF\xBD"},
        {R"({"command":"x\ud800y","kind":"invoke","args":{"p":"\udc00"}})", "x\xEF\xBF\xBDy"},
        {R"({"command":"x\udc00\ud800\ud83d\ude00","kind":"invoke"})",
         "x\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"({"command":"a\"b\\c\/d\n","kind":"invoke"})", "a\"b\\c/d\n"},
    };
    for (const Case& c : cases) {
        auto request = read_bridge_request(c.text);
        ASSERT_TRUE(request) << c.text << ": " << request.error();
        EXPECT_EQ(request->command, c.command) << c.text;
    }
}

TEST(BridgeRequest, RefusesWhatIsNotARequest) {
    // Reader failures carry the JSON reader's own message, line and column, after the prefix.
    const std::pair<std::string, std::string> cases[] = {
        {"",
         "invoke refused: the request cannot be read: EOF while parsing a value at line 1 column "
         "0"},
        {"[1]", "invoke refused: the request is not an object"},
        {R"({"command":"x"})", "invoke refused: the request has no kind"},
        {R"({"kind":"invoke","command":7})", "invoke refused: command must be a string"},
        {R"({"command":"x","kind":"invoke","bytes":true,"args":[1,2]})",
         "invoke refused: bytes must travel as Base64"},
        {R"({"command":"x","kind":"invoke","bytes":"yes"})",
         "invoke refused: bytes must be true or false"},
        {R"({"kind":"copy_secret"})", "invoke refused: the text to copy must be a string"},
        {R"({"kind":"copy_secret","text":7})", "invoke refused: the text to copy must be a string"},
        // A lone surrogate outside the name is refused by the JSON reader.
        {R"({"command":"x","kind":"invoke","args":{"p":"\ud800"}})",
         "invoke refused: the request cannot be read: unexpected end of hex escape at line 1 "
         "column 51"},
    };
    for (const auto& [text, error] : cases) {
        auto request = read_bridge_request(text);
        ASSERT_FALSE(request) << text;
        EXPECT_EQ(request.error(), error) << text;
    }
}

TEST(BridgeRequest, NestingAndSizeAreBounded) {
    // Arguments 127 deep are read; one level more is refused, not recursed.
    auto nested = [](int depth) {
        std::string args;
        for (int i = 0; i < depth; ++i) args += "[";
        for (int i = 0; i < depth; ++i) args += "]";
        return R"({"command":"x","kind":"invoke","args":)" + args + "}";
    };
    EXPECT_TRUE(read_bridge_request(nested(127)));
    auto too_deep = read_bridge_request(nested(128));
    ASSERT_FALSE(too_deep);
    EXPECT_NE(too_deep.error().find("recursion limit exceeded"), std::string::npos);
    // At a depth of 30000 the request must still come back refused, rather than the reader
    // recursing that deep.
    auto very_deep = read_bridge_request(nested(30000));
    ASSERT_FALSE(very_deep);

    const std::string head = R"({"command":"x","kind":"invoke","args":")";
    const std::string tail = "\"}";
    // The padding makes the whole text exactly kMaxRequestBytes long; one more 'a' is refused with
    // kRequestTooLarge itself rather than a reader message.
    std::string at_cap =
        head + std::string(kMaxRequestBytes - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(at_cap.size(), kMaxRequestBytes);
    EXPECT_TRUE(read_bridge_request(at_cap));
    std::string over =
        head + std::string(kMaxRequestBytes - head.size() - tail.size() + 1, 'a') + tail;
    auto refused = read_bridge_request(over);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kRequestTooLarge);
}

TEST(BridgeRequest, TheFrameworkRefusesNamesThatAreNotUtf8) {
    Context context;
    context.config.window = {"main", "T", "index.html", 1440, 960, 1100, 720};
    int asked = 0;
    Builder builder;
    // asked counts the handler's calls. Returning false leaves the command unhandled, so the app
    // replies "Command ... not found".
    builder.invoke_handler([&](InvokeRequest& request) {
        ++asked;
        if (request.command != "known") return false;
        request.reply.resolve(SecureString("1"));
        return true;
    });
    HeadlessApp app(std::move(builder), context, PathEnvironment{});
    ASSERT_TRUE(app.start());

    EXPECT_TRUE(app.invoke("known", "{}").ok);
    // The NUL name reaches the handler, so asked becomes 2, and the reply keeps the NUL.
    auto nul = app.invoke("known\0tail"s, "{}");
    EXPECT_FALSE(nul.ok);
    EXPECT_EQ(nul.value.view(), "Command known\0tail not found"s);
    EXPECT_EQ(asked, 2);

    // 0xFF becomes one U+FFFD and the encoded surrogate ED A0 80 becomes three, one per byte.
    auto stray = app.invoke("kno\xFFwn\xED\xA0\x80", "{}");
    EXPECT_FALSE(stray.ok);
    EXPECT_EQ(stray.value.view(),
              "Command kno\xEF\xBF\xBDwn\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD not found");
    EXPECT_EQ(asked, 2);  // the handler was not asked
}

}  // namespace
}  // namespace ombrevale::webview
