// The contact-book commands through the shared core: every refusal of the
// access check is "unavailable", and a book written and read back through
// the core reaches the store for exactly the session's wallet scope.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "contacts/contact_samples.h"
#include "ipc/bound_session.h"
#include "ipc/core_contacts.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "primitives/json/writer.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;

std::string text_of(const Expected<SecureString, contacts::ContactError>& answer) {
    return answer ? std::string(answer->view())
                  : std::string(contacts::contact_error_text(answer.error()));
}

// The `contacts` argument: a JSON array of the sample contacts 1..count.
SecureString contacts_json(unsigned count) {
    SecureString out;
    json::Writer writer(out);
    writer.begin_array();
    for (unsigned i = 1; i <= count; ++i) {
        contacts::write_contact(writer, contacts::test::sample_contact(i));
    }
    writer.end_array();
    return out;
}

class ContactsAccess : public test::BoundSession {
  protected:
    struct Request {
        std::string local;
        std::string server;
        std::string device;
    };
    Request matching() { return {wallet_id(), std::string(test::kServerWalletId), device_key()}; }

    Expected<SecureString, contacts::ContactError> read(SecurityCore& core, const Request& r) {
        return read_contacts_v2(core, r.local, r.server, r.device);
    }
    Expected<SecureString, contacts::ContactError> write(SecurityCore& core, const Request& r,
                                                         std::optional<std::string_view> expected,
                                                         unsigned count = 1) {
        return write_contacts_v2(core, r.local, r.server, r.device, expected, contacts_json(count));
    }
    bool folder_exists() {
        return std::filesystem::exists(h_.vault_path().parent_path() / "contacts-v2");
    }
};

TEST_F(ContactsAccess, EveryRefusalIsUnavailable) {
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(c));
        return text;
    };
    using Arrange = std::function<void(SecurityCore&, Request&)>;
    const struct {
        Arrange arrange;
        const char* why;
    } cases[] = {
        {[](SecurityCore& core, Request&) { lock_wallet(core); }, "locked"},
        {[](SecurityCore& core, Request&) { security_event_lock(core); }, "security hold"},
        {[](SecurityCore& core, Request&) { register_password_failure(core); },
         "password back-off"},
        {[](SecurityCore& core, Request&) { core.bound_server_wallet_id.reset(); },
         "no bound server wallet"},
        {[](SecurityCore& core, Request&) { core.active_wallet_id.reset(); }, "no active wallet"},
        {[&](SecurityCore&, Request& r) { r.local = upper(r.local); },
         "local wallet id in other letter case"},
        {[](SecurityCore&, Request& r) { r.server = "1f8fad5b-d9cb-469f-a165-70867728950e"; },
         "another server wallet"},
        {[](SecurityCore&, Request& r) { r.device = "another device key"; }, "another device key"},
        {[](SecurityCore& core, Request&) {
             core.unlocked_wallet->info.wallet_kind = WalletKind::WatchOnly;
         },
         "not a full wallet"},
        {[](SecurityCore& core, Request&) {
             core.unlocked_wallet->info.capabilities.can_bind_server = false;
         },
         "may not bind a server wallet"},
    };
    for (const auto& c : cases) {
        for (const bool writing : {false, true}) {
            test::CoreHarness h;
            auto core = h.lock();
            h.arrange_unlocked(*core);
            ASSERT_TRUE(bind_server_wallet(*core, wallet_id(), test::kServerWalletId));
            Request request = matching();
            c.arrange(*core, request);
            const std::uint64_t generation = core->generation;
            const auto answer =
                writing ? write_contacts_v2(*core, request.local, request.server, request.device,
                                            std::nullopt, contacts_json(1))
                        : read_contacts_v2(*core, request.local, request.server, request.device);
            EXPECT_EQ(text_of(answer), "unavailable") << c.why << (writing ? " (write)" : "");
            EXPECT_EQ(core->generation, generation) << c.why;
            EXPECT_FALSE(std::filesystem::exists(h.vault_path().parent_path() / "contacts-v2"))
                << c.why;
        }
    }
}

TEST_F(ContactsAccess, IdleLimitPassedLocksTheCore) {
    auto core = h_.lock();
    h_.clock().advance(seconds(900));
    EXPECT_EQ(text_of(read(*core, matching())), "unavailable");
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_TRUE(core->activity.idle_lock_pending);
    EXPECT_TRUE(idle_tick(*core));
}

TEST_F(ContactsAccess, WriteAndReadThroughTheCore) {
    auto core = h_.lock();
    h_.clock().advance(seconds(30));
    const MonotonicInstant last_activity = core->activity.last_activity;

    EXPECT_EQ(text_of(read(*core, matching())), R"({"contacts":[],"revision":null})");
    const auto written = write(*core, matching(), std::nullopt, 2);
    ASSERT_TRUE(written) << text_of(written);
    const auto read_back = read(*core, matching());
    EXPECT_EQ(text_of(read_back), text_of(written));
    EXPECT_NE(text_of(written).find("\"revision\":\""), std::string::npos);
    EXPECT_EQ(core->activity.last_activity, last_activity) << "not activity";

    // The store's own answers pass unchanged.
    EXPECT_EQ(text_of(write(*core, matching(), std::nullopt)), "conflict");
    EXPECT_EQ(text_of(write(*core, matching(), std::string(63, 'a'))), "invalid");
    const std::string json = text_of(written);
    const std::size_t at = json.find("\"revision\":\"") + 12;
    const std::string revision = json.substr(at, 64);
    const auto emptied = write(*core, matching(), revision, 0);
    ASSERT_TRUE(emptied) << text_of(emptied);
    EXPECT_EQ(text_of(emptied).rfind(R"({"contacts":[],"revision":")", 0), 0u);
}

}  // namespace
}  // namespace ombrevale
