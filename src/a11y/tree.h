// The objects the game shows on the accessibility bus, and the events each change of them
// sends: a plain model, with no bus, that the presence's worker serves and emits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "a11y/presence.h"

namespace brackwell::a11y {

// An object on the bus: the connection's name and the object's path.
struct Reference {
    std::string bus, path;
    bool operator==(const Reference&) const = default;
};

struct Object {
    std::string path;
    Role role = Role::label;
    std::string name, description, text, id;
};

// One AT-SPI event signal: interface org.a11y.atspi.Event.*, its member, and its arguments
// (detail, detail1, detail2, and the value: a child's reference, a text or the number 0).
struct Event {
    std::string path{};
    const char* interface = "";
    const char* member = "";
    std::string detail{};
    std::int32_t detail1 = 0, detail2 = 0;
    std::optional<Reference> child{};
    std::optional<std::string> text{};
    bool operator==(const Event& other) const {
        return path == other.path && std::string_view(interface) == other.interface &&
               std::string_view(member) == other.member && detail == other.detail &&
               detail1 == other.detail1 && detail2 == other.detail2 && child == other.child &&
               text == other.text;
    }
};

// AT-SPI's states (AtspiStateType), as bit numbers of GetState's set.
enum State : std::uint8_t {
    ACTIVE = 1,
    EDITABLE = 7,
    ENABLED = 8,
    FOCUSABLE = 11,
    FOCUSED = 12,
    RESIZABLE = 21,
    SENSITIVE = 24,
    SHOWING = 25,
    SINGLE_LINE = 26,
    VISIBLE = 30,
};

class Tree {
  public:
    static constexpr const char* PREFIX = "/org/a11y/atspi/accessible";
    static constexpr const char* ROOT = "/org/a11y/atspi/accessible/root";

    explicit Tree(const PresenceOptions& options);

    std::string bus;                                // the presence's own name on the bus
    Reference desktop{"", "/org/a11y/atspi/null"};  // the registry's root, once embedded
    Extents extents;
    std::int32_t id = 0;  // set by the registry

    // The object at `path`, if there is one now.
    const Object* at(std::string_view path) const;
    const Object& application() const { return application_; }
    std::vector<const Object*> children(const Object& object) const;
    std::int32_t index_in_parent(const Object& object) const;
    Reference reference(const Object& object) const { return {bus, object.path}; }
    Reference parent(const Object& object) const;
    // The object's states, bit n for AT-SPI's state n.
    std::uint64_t states(const Object& object) const;
    std::vector<const char*> interfaces(const Object& object) const;
    bool has_interface(const Object& object, std::string_view interface) const;
    std::vector<std::string> paths() const;

    // The changes the game makes, each with the events that tell a screen reader of it.
    std::vector<Event> window_focus(bool focused);
    std::vector<Event> focus(Role role, std::string name, std::string text);
    std::vector<Event> rename(std::string name);
    std::vector<Event> set_text(std::string text);
    std::vector<Event> announce(std::string news);

  private:
    Event state_changed(const Object& object, const char* state, bool on) const;

    Object application_, frame_;
    std::optional<Object> focused_;
    // The object that had the focus before: it still answers (without the focus and outside
    // the frame's children), since a screen reader asks about an event's source after the
    // event, and the focus may have moved on by then.
    std::optional<Object> retired_;
    bool window_focused_ = false;
    std::uint32_t next_ = 2;  // the number of the next focused object's path
};

// The characters (code points) of a UTF-8 text, as the Text interface counts offsets.
std::int32_t character_count(std::string_view utf8);
// The characters from `start` up to `end` (-1: to the end).
std::string text_between(std::string_view utf8, std::int32_t start, std::int32_t end);

}  // namespace brackwell::a11y
