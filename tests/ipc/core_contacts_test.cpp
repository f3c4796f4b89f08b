// The contact-book commands through the shared core: every refusal of the
// access check is "unavailable", and a book written and read back through
// the core reaches the store for exactly the session's wallet scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contacts/contact_samples.h"
#include "contacts/contact_store.h"
#include "ipc/bound_session.h"
#include "ipc/core_contacts.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "platform/files.h"
#include "platform/random.h"
#include "primitives/json/writer.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;

// Folds success and failure into one string, so a test can compare either outcome with a single
// EXPECT_EQ: a success yields the answer's JSON text, a failure yields the error's text, such as
// "unavailable", "conflict" or "invalid".
std::string text_of(const Expected<SecureString, contacts::ContactError>& answer) {
    return answer ? std::string(answer->view())
                  : std::string(contacts::contact_error_text(answer.error()));
}

// The `contacts` argument: a JSON array of the sample contacts 1..count.
SecureString contacts_json(unsigned count) {
    // The loop starts at 1, so the samples are 1-based. A count of 0 writes "[]", which is how a
    // test empties a book; a count of 2 writes samples 1 and 2.
    SecureString out;
    json::Writer writer(out);
    writer.begin_array();
    for (unsigned i = 1; i <= count; ++i) {
        contacts::write_contact(writer, contacts::test::sample_contact(i));
    }
    writer.end_array();
    return out;
}

// Builds read and write calls from a Request whose local id, server id and device key can each be
// altered on their own. The fixture's h_ harness supplies the session they are checked against.
class ContactsAccess : public test::BoundSession {
  protected:
    struct Request {
        std::string local;
        std::string server;
        std::string device;
    };
    // The request that agrees with the fixture's session on all three values. Each refusal case
    // changes exactly one of them, or changes the core itself.
    Request matching() { return {wallet_id(), std::string(test::kServerWalletId), device_key()}; }

    Expected<SecureString, contacts::ContactError> read(SecurityCore& core, const Request& r) {
        return read_contacts_v2(core, r.local, r.server, r.device);
    }
    // `expected` is the revision the caller believes is current; std::nullopt claims there is no
    // book yet. `count` sample contacts make up the new book.
    Expected<SecureString, contacts::ContactError> write(SecurityCore& core, const Request& r,
                                                         std::optional<std::string_view> expected,
                                                         unsigned count = 1) {
        return write_contacts_v2(core, r.local, r.server, r.device, expected, contacts_json(count));
    }
    bool folder_exists() {
        return std::filesystem::exists(h_.vault_path().parent_path() / "contacts-v2");
    }
};

// Every case runs twice, once as a read and once as a write, each time on a fresh harness. That
// way a lock, a reset or a back-off from one case cannot carry into the next.
TEST_F(ContactsAccess, EveryRefusalIsUnavailable) {
    // A copy of a wallet id that differs only in letter case; the case below shows that such an id
    // is refused rather than matched.
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(c));
        return text;
    };
    using Arrange = std::function<void(SecurityCore&, Request&)>;
    // Each case's arrange step either changes the core or edits the request, starting from a core
    // that is unlocked and bound to the server wallet.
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
             // Changes the held wallet's kind in place, so the session stays otherwise valid and
             // the refusal can only come from the kind.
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
            // A local harness, not the fixture's h_, so every case and every direction starts from
            // the same clean state.
            test::CoreHarness h;
            auto core = h.lock();
            h.arrange_unlocked(*core);
            // The binding is made before the arrange step, so a refusal must come from what the
            // case changed and not from a missing binding.
            ASSERT_TRUE(bind_server_wallet(*core, wallet_id(), test::kServerWalletId));
            Request request = matching();
            c.arrange(*core, request);
            // Read after the arrange step, because steps such as lock_wallet may move the
            // generation themselves; only the contacts call must leave it where it is.
            const std::uint64_t generation = core->generation;
            const auto answer =
                writing ? write_contacts_v2(*core, request.local, request.server, request.device,
                                            std::nullopt, contacts_json(1))
                        : read_contacts_v2(*core, request.local, request.server, request.device);
            EXPECT_EQ(text_of(answer), "unavailable") << c.why << (writing ? " (write)" : "");
            EXPECT_EQ(core->generation, generation) << c.why;
            // A refused write must not create the contacts folder beside the vault, so nothing is
            // touched on disk.
            EXPECT_FALSE(std::filesystem::exists(h.vault_path().parent_path() / "contacts-v2"))
                << c.why;
        }
    }
}

// 900 seconds, fifteen minutes, pass with no activity. The read then finds the idle limit reached,
// answers "unavailable" and locks the core. It also leaves idle_lock_pending set, after which
// idle_tick answers true.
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

    // A scope that has never been written reads as an empty array with a null revision, not as an
    // error.
    EXPECT_EQ(text_of(read(*core, matching())), R"({"contacts":[],"revision":null})");
    const auto written = write(*core, matching(), std::nullopt, 2);
    ASSERT_TRUE(written) << text_of(written);
    const auto read_back = read(*core, matching());
    // The read-back equals the write's answer, so a write answers with the stored book, including
    // its new revision.
    EXPECT_EQ(text_of(read_back), text_of(written));
    EXPECT_NE(text_of(written).find("\"revision\":\""), std::string::npos);
    EXPECT_EQ(core->activity.last_activity, last_activity) << "not activity";

    // The store's own answers pass unchanged.
    EXPECT_EQ(text_of(write(*core, matching(), std::nullopt)), "conflict");
    // A 63-character revision is answered "invalid" rather than "conflict", so the revision's form
    // is checked and not only whether it matches.
    EXPECT_EQ(text_of(write(*core, matching(), std::string(63, 'a'))), "invalid");
    const std::string json = text_of(written);
    // 12 is the length of `"revision":"`, so `at` points at the first character of the
    // 64-character revision string.
    const std::size_t at = json.find("\"revision\":\"") + 12;
    const std::string revision = json.substr(at, 64);
    // Writing with the current revision and zero contacts empties the book. Its answer carries a
    // string revision, unlike the null revision of a book that was never written.
    const auto emptied = write(*core, matching(), revision, 0);
    ASSERT_TRUE(emptied) << text_of(emptied);
    EXPECT_EQ(text_of(emptied).rfind(R"({"contacts":[],"revision":")", 0), 0u);
}

// Removing a wallet from the vault removes its books: they open only with
// its device key, which a restore from the recovery phrase does not bring
// back. Another wallet's book in the same folder stays.
class ContactsRemoval : public ContactsAccess {
  protected:
    std::filesystem::path folder() const { return h_.vault_path().parent_path() / "contacts-v2"; }
    // Sorted so that comparisons do not depend on the order in which the directory is iterated.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            out.push_back(entry.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Built on the same vault path and provider the core uses, so the tests can read and locate
    // books exactly as the core stores them.
    contacts::ContactVault vault() { return {h_.vault_path(), h_.provider()}; }
    // The file paths of the session's own book; its stem tells its files apart from another
    // wallet's, and its lock path lets a test hold the book's lock.
    contacts::ContactBookPaths session_paths() {
        const auto scope =
            contacts::contact_scope(contacts::contact_wallet(wallet()), test::kServerWalletId);
        return *contacts::contact_book_paths(vault(), *scope);
    }
    bool listed(SecurityCore& core, const std::string& id) {
        const auto wallets = list_local_wallets(core);
        return std::ranges::any_of(*wallets,
                                   [&](const PublicWalletInfo& w) { return w.wallet_id == id; });
    }

    // Another wallet's book beside the session's; answers its text.
    std::string other_book(const contacts::test::SampleWallet& other) {
        // Writes straight through the contacts API, bypassing the core, with three samples under
        // the same server wallet id. Only the local wallet differs from the session's book.
        const auto stored = contacts::write_contact_book(
            vault(), other.view(), test::kServerWalletId, std::nullopt, contacts_json(3), random_);
        EXPECT_TRUE(stored);
        return text_of(stored);
    }

    OsRandom random_;
};

TEST_F(ContactsRemoval, RemovingTheWalletRemovesItsBookAndNoOther) {
    auto core = h_.lock();
    ASSERT_TRUE(write(*core, matching(), std::nullopt, 2));
    const contacts::test::SampleWallet other;
    const std::string others = other_book(other);
    std::vector<std::string> other_files;
    // Files whose names do not start with the session book's stem belong to the other wallet's
    // book; there must be three of them.
    for (const std::string& name : names()) {
        if (!name.starts_with(session_paths().book.stem().string())) other_files.push_back(name);
    }
    ASSERT_EQ(other_files.size(), 3u);

    // Removal needs the vault password, test::password(), which the wrong-password case further
    // down shows being checked.
    ASSERT_TRUE(remove_local_wallet(*core, wallet_id(), test::password()));
    EXPECT_FALSE(listed(*core, wallet_id()));
    // After removal, exactly the other wallet's files remain: every file of the session's book is
    // gone, and none of the other wallet's files is.
    EXPECT_EQ(names(), other_files);
    // The other wallet's book still opens and reads back the same text it was written with.
    EXPECT_EQ(text_of(contacts::read_contact_book(vault(), other.view(), test::kServerWalletId)),
              others);
}

// The removal of the wallet stands when its book cannot go: the failure is
// the storage error of the step that failed, the core is left as after a
// removal, and the book keeps its mark.
TEST_F(ContactsRemoval, ABookThatCannotGoIsReportedAfterTheWalletWent) {
    auto core = h_.lock();
    ASSERT_TRUE(write(*core, matching(), std::nullopt, 1));
    const auto before = names();
    const contacts::ContactBookPaths paths = session_paths();
    // The test takes the book's lock itself, so the removal cannot take it. The removal then fails
    // with EWOULDBLOCK, the code a non-blocking lock attempt gives for a lock that is already
    // held.
    auto held = FileLock::try_acquire(paths.lock);
    ASSERT_TRUE(held);

    const auto removed = remove_local_wallet(*core, wallet_id(), test::password());
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind(), ErrorKind::StorageError);
    EXPECT_EQ(removed.error().os_code(), EWOULDBLOCK);
    EXPECT_EQ(removed.error().to_string().rfind("storage error: ", 0), 0u);
    // The wallet is already gone from the vault's list and the core is locked with no wallet held,
    // even though the call as a whole failed.
    EXPECT_FALSE(listed(*core, wallet_id()));
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(core->active_wallet_id.has_value());
    // The book's files, lock included, are all still there.
    EXPECT_EQ(names(), before);
}

// A refused removal, and one that takes only a watch-only wallet, leave the
// book as it was.
TEST_F(ContactsRemoval, NoFullWalletRemovedNoBookRemoved) {
    // The first two removals are refused. The third takes a watch-only wallet, whose removal
    // succeeds with an empty password; none of them may touch the full wallet's book.
    const struct {
        const char* why;
        std::string id;
        const char* password;
        bool removed;
    } cases[] = {
        {"wrong password", wallet_id(), "not the vault password", false},
        {"words never confirmed", h_.wallets().full_unverified_id, test::kVaultPassword.data(),
         false},
        {"a watch-only wallet", h_.wallets().watch_only_id, "", true},
    };
    auto core = h_.lock();
    const auto written = write(*core, matching(), std::nullopt, 1);
    ASSERT_TRUE(written);
    const auto before = names();
    // One core serves every case, so each case must leave the session's book readable for the
    // next.
    for (const auto& c : cases) {
        EXPECT_EQ(remove_local_wallet(*core, c.id, test::password(c.password)).has_value(),
                  c.removed)
            << c.why;
        EXPECT_EQ(names(), before) << c.why;
        // The session's book must still read back exactly as it was written, not just leave its
        // files in place.
        EXPECT_EQ(text_of(contacts::read_contact_book(vault(), contacts::contact_wallet(wallet()),
                                                      test::kServerWalletId)),
                  text_of(written))
            << c.why;
        h_.clock().advance(seconds(3600));  // past any password back-off
    }
}

}  // namespace
}  // namespace ombrevale
