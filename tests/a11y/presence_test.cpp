// The game on the accessibility bus of a private session (a session bus, at-spi2-core's
// launcher and registry): the tree a screen reader walks, the events it hears in order, the
// worker asleep while nothing changes; and buses that never answer, which cost the presence
// and nothing else.
#include "a11y/presence.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "a11y/tree.h"
#include "support/a11y_session.h"
#include "support/silent_bus.h"

namespace brackwell::a11y {
namespace {

using namespace std::chrono_literals;
using test::A11yClient;
using test::A11ySession;
using test::Ref;
using Heard = A11yClient::Heard;

constexpr std::uint64_t bit(State state) { return std::uint64_t(1) << state; }

// Waits up to five seconds for the presence to leave `starting`.
PresenceStatus settled(const Presence& presence) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (presence.status().state == PresenceStatus::starting &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    return presence.status();
}

// Asks until `check` holds or two seconds have passed: the worker tells the bus soon after a
// call, not during it.
template <typename Check>
bool eventually(Check check) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PresenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!session_.running()) GTEST_SKIP() << "the accessibility bus cannot start here";
        client_.emplace(session_.a11y_address());
        ASSERT_TRUE(client_->connected());
        presence_.emplace(PresenceOptions{.session_bus = session_.session_address(),
                                          .toolkit_version = "1.2.3",
                                          .locale = "de_DE.UTF-8"});
        const PresenceStatus status = settled(*presence_);
        ASSERT_EQ(status.state, PresenceStatus::present) << status.reason;
        root_ = {status.unique_name, Tree::ROOT};
    }
    // The frame and the focused object, as a screen reader finds them from the desktop.
    std::vector<Ref> frames() { return client_->children(root_); }

    A11ySession session_;
    std::optional<A11yClient> client_;
    std::optional<Presence> presence_;
    Ref root_;
};

TEST_F(PresenceTest, TheRegistryListsTheApplicationWithItsFrameAndTheFocusedObject) {
    const auto applications = client_->children(A11yClient::desktop());
    EXPECT_NE(std::find(applications.begin(), applications.end(), root_), applications.end());

    EXPECT_EQ(client_->property(root_, "org.a11y.atspi.Accessible", "Name"), "brackwell");
    EXPECT_EQ(client_->role(root_), std::uint32_t(Role::application));
    EXPECT_EQ(client_->property(root_, "org.a11y.atspi.Application", "ToolkitName"), "brackwell");
    EXPECT_EQ(client_->property(root_, "org.a11y.atspi.Application", "Version"), "1.2.3");
    EXPECT_EQ(client_->property(root_, "org.a11y.atspi.Application", "AtspiVersion"), "2.1");
    // The application's parent is the registry's root, by the registry's own name.
    const std::string parent = client_->property(root_, "org.a11y.atspi.Accessible", "Parent");
    EXPECT_TRUE(parent.starts_with(":") && parent.ends_with(" /org/a11y/atspi/accessible/root"))
        << parent;

    const auto frames = this->frames();
    ASSERT_EQ(frames.size(), 1u);
    const Ref frame = frames[0];
    EXPECT_EQ(client_->property(frame, "org.a11y.atspi.Accessible", "Name"), "brackwell");
    EXPECT_EQ(client_->role(frame), std::uint32_t(Role::frame));
    EXPECT_EQ(client_->string_of(frame, "org.a11y.atspi.Accessible", "GetRoleName"), "frame");
    EXPECT_EQ(client_->property(frame, "org.a11y.atspi.Accessible", "Parent"),
              root_.bus + " " + root_.path);
    EXPECT_EQ(client_->property(frame, "org.a11y.atspi.Accessible", "Locale"), "de_DE.UTF-8");
    EXPECT_EQ(client_->index_in_parent(frame), 0);
    EXPECT_EQ(client_->application(frame), root_);
    EXPECT_EQ(client_->property(frame, "org.a11y.atspi.Accessible", "ChildCount"), "0");
    EXPECT_EQ(client_->states(frame).value_or(0) & bit(ACTIVE), 0u);

    presence_->window_extents({10, 20, 800, 600});
    presence_->focus(Role::push_button, "New game");
    presence_->window_focus(true);
    ASSERT_TRUE(eventually([&] { return client_->children(frame).size() == 1; }));
    const Ref button = client_->children(frame)[0];
    EXPECT_EQ(client_->child_at(frame, 0), button);
    EXPECT_EQ(client_->property(button, "org.a11y.atspi.Accessible", "Name"), "New game");
    EXPECT_EQ(client_->role(button), std::uint32_t(Role::push_button));
    EXPECT_EQ(client_->string_of(button, "org.a11y.atspi.Accessible", "GetRoleName"),
              "push button");
    EXPECT_EQ(client_->property(button, "org.a11y.atspi.Accessible", "Parent"),
              frame.bus + " " + frame.path);
    ASSERT_TRUE(eventually([&] { return client_->states(frame).value_or(0) & bit(ACTIVE); }));
    EXPECT_TRUE(client_->states(button).value_or(0) & bit(FOCUSED));
    EXPECT_EQ(client_->interfaces(button),
              (std::vector<std::string>{"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"}));
    EXPECT_EQ(client_->extents(frame, 0), (std::vector<std::int32_t>{10, 20, 800, 600}));
    EXPECT_EQ(client_->extents(frame, 1), (std::vector<std::int32_t>{0, 0, 800, 600}));
    std::string why;
    EXPECT_FALSE(client_->child_at(frame, 1, &why));
    EXPECT_EQ(why, "org.freedesktop.DBus.Error.InvalidArgs");

    // The focus moves to the board: a new object takes the old one's place.
    presence_->focus(Role::table_cell, "e2, white pawn");
    ASSERT_TRUE(eventually([&] {
        const auto now = client_->children(frame);
        return now.size() == 1 && now[0] != button;
    }));
    const Ref cell = client_->children(frame)[0];
    EXPECT_EQ(client_->property(cell, "org.a11y.atspi.Accessible", "Name"), "e2, white pawn");
    EXPECT_EQ(client_->role(cell), std::uint32_t(Role::table_cell));
    // The button still answers, for a reader that asks after the event, without the focus and
    // outside the frame; the one before it is gone.
    EXPECT_EQ(client_->property(button, "org.a11y.atspi.Accessible", "Name"), "New game");
    EXPECT_FALSE(client_->states(button).value_or(0) & bit(FOCUSED));
    EXPECT_EQ(client_->index_in_parent(button), -1);

    // The move line, as a text.
    presence_->focus(Role::entry, "move", "Nf3");
    ASSERT_TRUE(eventually([&] { return client_->children(frame).at(0) != cell; }));
    const Ref line = client_->children(frame)[0];
    client_->property(button, "org.a11y.atspi.Accessible", "Name", &why);
    EXPECT_EQ(why, "org.freedesktop.DBus.Error.UnknownObject");
    EXPECT_EQ(client_->text(line, 0, -1), "Nf3");
    EXPECT_EQ(client_->text(line, 1, 2), "f");
    EXPECT_EQ(client_->property(line, "org.a11y.atspi.Text", "CharacterCount"), "3");
    EXPECT_TRUE(client_->states(line).value_or(0) & bit(EDITABLE));

    presence_->window_focus(false);
    ASSERT_TRUE(eventually([&] { return !(client_->states(frame).value_or(0) & bit(ACTIVE)); }));
    EXPECT_FALSE(client_->states(line).value_or(0) & bit(FOCUSED));
}

// What a screen reader hears, in the order the game said it.
TEST_F(PresenceTest, EachChangeReachesAListenerInOrder) {
    client_->listen(root_.bus);
    const std::string frame = std::string(Tree::PREFIX) + "/1";
    const std::string first = std::string(Tree::PREFIX) + "/2";
    const std::string second = std::string(Tree::PREFIX) + "/3";
    presence_->focus(Role::push_button, "New game");
    presence_->window_focus(true);
    presence_->rename("Resume game");
    presence_->announce("black pawn e7 to e5");
    presence_->announce("black pawn e7 to e5");  // said again, heard again
    presence_->focus(Role::entry, "move", "e");
    presence_->text("e4");
    presence_->text("d");
    presence_->window_focus(false);

    const std::string bus = root_.bus + " ";
    const std::vector<Heard> expected = {
        {frame, "ChildrenChanged", "add", 0, bus + first},
        {frame, "StateChanged", "active", 1, "0"},
        {frame, "Activate", "", 0, "brackwell"},
        {first, "StateChanged", "focused", 1, "0"},
        {first, "PropertyChange", "accessible-name", 0, "Resume game"},
        {first, "PropertyChange", "accessible-description", 0, "black pawn e7 to e5"},
        {first, "PropertyChange", "accessible-description", 0, "black pawn e7 to e5"},
        {first, "StateChanged", "focused", 0, "0"},
        {frame, "ChildrenChanged", "remove", 0, bus + first},
        {frame, "ChildrenChanged", "add", 0, bus + second},
        {second, "StateChanged", "focused", 1, "0"},
        {second, "TextChanged", "insert", 1, "4"},
        {second, "TextCaretMoved", "", 2, "0"},
        {second, "TextChanged", "delete", 0, "e4"},
        {second, "TextChanged", "insert", 0, "d"},
        {second, "TextCaretMoved", "", 1, "0"},
        {second, "StateChanged", "focused", 0, "0"},
        {frame, "StateChanged", "active", 0, "0"},
        {frame, "Deactivate", "", 0, "brackwell"},
    };
    EXPECT_EQ(client_->heard(expected.size()), expected);
}

// Each key goes to the registry before the game acts on it, and its answer comes back: with no
// screen reader's listener there, nothing takes it.
TEST_F(PresenceTest, AKeyOfferedToTheRegistryIsAnswered) {
    const Key keys[] = {{.keysym = 0xff63, .keycode = 118, .name = "Insert"},
                        {.keysym = 0x68, .keycode = 43, .name = "h", .is_text = true},
                        {.pressed = false, .keysym = 0x68, .keycode = 43, .name = "h"}};
    std::vector<std::future<bool>> answers;
    for (const Key& key : keys) {
        auto taken = std::make_shared<std::promise<bool>>();
        answers.push_back(taken->get_future());
        presence_->offer_key(key, [taken](bool t) { taken->set_value(t); });
    }
    for (auto& answer : answers) {
        ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(answer.get());
    }
}

// The worker's voluntary context switches, from /proc: each is one wake of its thread.
std::optional<long> worker_wakes() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return std::nullopt;
    std::optional<long> wakes;
    while (const dirent* entry = ::readdir(tasks)) {
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(dir + "/comm"), comm);
        if (comm != "brackwell-a11y") continue;
        std::ifstream status(dir + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) wakes = std::stol(line.substr(24));
        }
    }
    ::closedir(tasks);
    return wakes;
}

TEST_F(PresenceTest, IdleTheWorkerSleeps) {
    presence_->focus(Role::push_button, "New game");
    presence_->window_focus(true);
    ASSERT_TRUE(eventually(
        [&] { return frames().size() == 1 && client_->children(frames()[0]).size() == 1; }));
    std::this_thread::sleep_for(200ms);
    const auto before = worker_wakes();
    ASSERT_TRUE(before);
    std::this_thread::sleep_for(3s);
    const auto after = worker_wakes();
    ASSERT_TRUE(after);
    EXPECT_LE(*after - *before, 3) << "woke " << *after - *before << " times in 3 s";
}

// Whatever does not answer, the presence goes within its bounds, says why, and the calls
// before and after never wait.
TEST(PresenceBoundsTest, ABusThatNeverAnswersCostsOnlyThePresence) {
    using test::SilentBus;
    using test::StandInService;
    const struct {
        const char* name;
        std::optional<SilentBus::Kind> silent_session;  // else a real session bus, and:
        std::optional<SilentBus::Kind> silent_a11y;     // the launcher names a silent bus,
        bool registry_silent = false;                   // or a registry that never answers,
        bool session_frozen = false;                    // or the session bus is stopped,
        bool no_launcher = false;                       // or no launcher runs.
        const char* reason;
    } cases[] = {
        {"session bus accepts and never speaks",
         SilentBus::mute,
         {},
         false,
         false,
         false,
         "the session bus does not answer"},
        {"session bus silent after authentication",
         SilentBus::after_auth,
         {},
         false,
         false,
         false,
         "the session bus does not answer"},
        {"session bus backlog full",
         SilentBus::full,
         {},
         false,
         false,
         false,
         "no session bus: Resource temporarily unavailable"},
        {"session bus stopped", {}, {}, false, true, false, "the session bus does not answer"},
        {"no launcher", {}, {}, false, false, true, "the accessibility launcher answers"},
        {"accessibility bus never speaks",
         {},
         SilentBus::mute,
         false,
         false,
         false,
         "the accessibility bus does not answer"},
        {"accessibility bus silent after authentication",
         {},
         SilentBus::after_auth,
         false,
         false,
         false,
         "the accessibility bus does not answer"},
        {"registry never answers", {}, {}, true, false, false, "the registry does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SilentBus> silent_session, silent_a11y;
        std::optional<test::SessionBus> session, a11y;
        std::optional<StandInService> launcher, registry;
        std::string address;
        if (c.silent_session) {
            address = silent_session.emplace(*c.silent_session).address();
        } else {
            session.emplace();
            if (!session->running()) continue;
            address = session->address();
            std::string a11y_address;
            if (c.silent_a11y) {
                a11y_address = silent_a11y.emplace(*c.silent_a11y).address();
            } else {
                a11y.emplace();
                a11y_address = a11y->address();
                if (c.registry_silent) {
                    registry.emplace(a11y_address, "org.a11y.atspi.Registry", std::nullopt);
                    ASSERT_TRUE(registry->owned());
                }
            }
            if (!c.no_launcher) {
                launcher.emplace(address, "org.a11y.Bus", a11y_address);
                ASSERT_TRUE(launcher->owned());
            }
            if (c.session_frozen) session->freeze();
        }
        const auto start = std::chrono::steady_clock::now();
        {
            Presence presence({.session_bus = address, .step_limit = 300ms});
            for (int i = 0; i < 100; ++i) {
                const char name[] = {'e', char('1' + i % 8), '\0'};
                presence.focus(Role::table_cell, name);
                presence.announce("news");
            }
            const PresenceStatus status = settled(presence);
            EXPECT_EQ(status.state, PresenceStatus::gone);
            EXPECT_TRUE(status.reason.starts_with(c.reason)) << status.reason;
            presence.window_focus(true);  // taken and dropped
            bool answered = false, taken = true;
            presence.offer_key({.name = "Insert"}, [&](bool t) { answered = true, taken = t; });
            EXPECT_TRUE(answered && !taken) << "a key offered to no presence is not taken, at once";
        }
        // About two steps' bounds, far below a wait without one.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        if (session) {
            EXPECT_FALSE(std::filesystem::exists(session->started())) << "a launcher was started";
        }
    }
}

// Going away while a step waits on a silent bus ends at once, not at the step's bound.
TEST(PresenceBoundsTest, GoingAwayDoesNotWaitForTheBus) {
    test::SilentBus silent(test::SilentBus::mute);
    const auto start = std::chrono::steady_clock::now();
    {
        Presence presence({.session_bus = silent.address(), .step_limit = 30s});
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// Changes that pile up while the worker waits on a silent bus end the presence: memory stays
// bounded, and the calls still return at once.
TEST(PresenceBoundsTest, ChangesThatPileUpEndThePresence) {
    test::SilentBus silent(test::SilentBus::mute);
    Presence presence({.session_bus = silent.address(), .step_limit = 30s});
    for (int i = 0; i < 5000; ++i) presence.announce("news");
    EXPECT_EQ(presence.status().state, PresenceStatus::gone);
    EXPECT_EQ(presence.status().reason, "the game's changes pile up");
}

TEST(TextTest, OffsetsCountCharactersNotBytes) {
    const struct {
        const char* text;
        std::int32_t start, end;
        const char* expected;
    } cases[] = {{"Nf3", 0, -1, "Nf3"}, {"Nf3", 1, 2, "f"},  {"Nf3", 2, 99, "3"},
                 {"Nf3", 5, 7, ""},     {"Nf3", -3, 1, "N"}, {"Sé4", 1, 2, "é"},
                 {"Sé4", 2, 3, "4"},    {"Кf3", 0, 1, "К"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text_between(c.text, c.start, c.end), c.expected);
    }
    EXPECT_EQ(character_count("Sé4"), 3);
}

}  // namespace
}  // namespace brackwell::a11y
