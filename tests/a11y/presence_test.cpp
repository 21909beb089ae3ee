// The game on the accessibility bus of a private session (a session bus, at-spi2-core's
// launcher and registry): the tree a screen reader walks, the events it hears in order, the
// worker asleep while nothing changes; and buses that never answer, which cost the presence
// and nothing else.
#include "a11y/presence.h"

#include <dbus/dbus.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

// A screen reader's keystroke listener, as libatspi registers one with the registry: every key,
// no modifier, pressed and released, synchronous and preemptive, not global. It takes Insert
// and leaves every other key, and keeps the keysyms and codes it was told, in order.
class KeystrokeListener {
  public:
    explicit KeystrokeListener(const std::string& address) {
        connection_ = dbus_connection_open_private(address.c_str(), nullptr);
        if (!connection_ || !dbus_bus_register(connection_, nullptr)) return;
        DBusMessage* call = dbus_message_new_method_call(
            "org.a11y.atspi.Registry", "/org/a11y/atspi/registry/deviceeventcontroller",
            "org.a11y.atspi.DeviceEventController", "RegisterKeystrokeListener");
        DBusMessageIter top, keys, mode;
        dbus_message_iter_init_append(call, &top);
        const char* path = PATH;
        dbus_message_iter_append_basic(&top, DBUS_TYPE_OBJECT_PATH, &path);
        dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "(iisi)", &keys);
        dbus_message_iter_close_container(&top, &keys);
        const dbus_uint32_t mask = 0, types = (1 << 0) | (1 << 1);
        dbus_message_iter_append_basic(&top, DBUS_TYPE_UINT32, &mask);
        dbus_message_iter_append_basic(&top, DBUS_TYPE_UINT32, &types);
        dbus_message_iter_open_container(&top, DBUS_TYPE_STRUCT, nullptr, &mode);
        const dbus_bool_t synchronous = TRUE, preemptive = TRUE, global = FALSE;
        dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &synchronous);
        dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &preemptive);
        dbus_message_iter_append_basic(&mode, DBUS_TYPE_BOOLEAN, &global);
        dbus_message_iter_close_container(&top, &mode);
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(connection_, call, 2000, &error);
        dbus_message_unref(call);
        if (dbus_error_is_set(&error)) why_ = error.message;
        dbus_error_free(&error);
        if (!reply) return;
        // Its boolean is false without a display (no keys to grab there), and the listener is
        // registered all the same; libatspi does not read it either.
        dbus_message_unref(reply);
        registered_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~KeystrokeListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool registered() const { return registered_; }
    std::string why() const { return why_; }
    std::vector<std::pair<std::int32_t, std::int32_t>> told() {
        const std::lock_guard lock(mutex_);
        return told_;
    }

  private:
    static constexpr const char* PATH = "/org/a11y/atspi/listeners/0";
    void serve() {
        while (!stop_) {
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
                if (dbus_message_is_method_call(call, "org.a11y.atspi.DeviceEventListener",
                                                "NotifyEvent")) {
                    answer(call);
                }
                dbus_message_unref(call);
            }
        }
    }
    // The event: type, keysym, code, modifiers, time, text, whether it is text.
    void answer(DBusMessage* call) {
        DBusMessageIter top, event;
        dbus_message_iter_init(call, &top);
        dbus_message_iter_recurse(&top, &event);
        dbus_uint32_t type = 0;
        dbus_int32_t keysym = 0;
        dbus_message_iter_get_basic(&event, &type);
        dbus_message_iter_next(&event);
        dbus_message_iter_get_basic(&event, &keysym);
        dbus_message_iter_next(&event);
        // The registry passes the code on as it took it, 16 bits, or as its introspection has it.
        std::int32_t code = -1;
        if (dbus_message_iter_get_arg_type(&event) == DBUS_TYPE_INT16) {
            dbus_int16_t value = 0;
            dbus_message_iter_get_basic(&event, &value);
            code = value;
        } else if (dbus_message_iter_get_arg_type(&event) == DBUS_TYPE_UINT32) {
            dbus_uint32_t value = 0;
            dbus_message_iter_get_basic(&event, &value);
            code = static_cast<std::int32_t>(value);
        }
        {
            const std::lock_guard lock(mutex_);
            told_.emplace_back(keysym, code);
        }
        DBusMessage* reply = dbus_message_new_method_return(call);
        const dbus_bool_t taken = keysym == 0xff63 ? TRUE : FALSE;
        dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &taken, DBUS_TYPE_INVALID);
        dbus_connection_send(connection_, reply, nullptr);
        dbus_connection_flush(connection_);
        dbus_message_unref(reply);
    }
    DBusConnection* connection_ = nullptr;
    bool registered_ = false;
    std::string why_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<std::int32_t, std::int32_t>> told_;
};

// With a screen reader's listener there, the registry passes each offered key on to it with
// its keysym and code, and its answer comes back: Insert taken, the others left to the game.
TEST_F(PresenceTest, AKeyTheScreenReadersListenerTakesIsTaken) {
    KeystrokeListener listener(session_.a11y_address());
    ASSERT_TRUE(listener.registered()) << listener.why();
    const struct {
        Key key;
        bool taken;
    } cases[] = {
        {{.keysym = 0xff63, .keycode = 118, .name = "Insert"}, true},
        {{.keysym = 0x68, .keycode = 43, .name = "h", .is_text = true}, false},
        {{.pressed = false, .keysym = 0xff63, .keycode = 118, .name = "Insert"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.name);
        std::promise<bool> taken;
        presence_->offer_key(c.key, [&taken](bool t) { taken.set_value(t); });
        auto answer = taken.get_future();
        ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(answer.get(), c.taken);
    }
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {0xff63, 118}, {0x68, 43}, {0xff63, 118}};
    EXPECT_EQ(listener.told(), expected);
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
