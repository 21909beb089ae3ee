/*
 * Models a small tree of application, frame and at most one focused object, and turns each change
 * to it into the list of events that describes the change. The const queries answer from the same
 * members that the changing calls update, so a changing call alters the state first and the
 * answers already match once its events are returned. The window's focus flag links the two sides:
 * it decides both the reported states and whether focus events are produced. Objects are
 * recognised by address, so the queries need references obtained from the tree, not copies. Text
 * is stored as UTF-8 bytes but reported in characters.
 */
#include "a11y/tree.h"

#include <algorithm>
#include <utility>

namespace brackwell::a11y {

namespace {

constexpr const char* OBJECT_EVENT = "org.a11y.atspi.Event.Object";
constexpr const char* WINDOW_EVENT = "org.a11y.atspi.Event.Window";

constexpr std::uint64_t bit(State state) { return std::uint64_t(1) << state; }

bool has_text(Role role) { return role == Role::entry || role == Role::text; }

// The byte offset of character `index` (the text's end when it has fewer).
std::size_t byte_offset(std::string_view utf8, std::int32_t index) {
    std::size_t at = 0;
    for (std::int32_t seen = 0; at < utf8.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character, so they are passed over and only a
        // character's first byte is counted or returned.
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) continue;
        if (seen++ == index) return at;
    }
    return utf8.size();
}

}  // namespace

std::int32_t character_count(std::string_view utf8) {
    return std::int32_t(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Offsets outside the text are clamped rather than rejected. In "Größe" (5 characters, 7 bytes), 2
// to 4 becomes bytes 2 to 6 and yields "öß".
std::string text_between(std::string_view utf8, std::int32_t start, std::int32_t end) {
    const std::int32_t count = character_count(utf8);
    // The end is settled before the start is clamped against it, so the clamp's upper bound is
    // never negative and a start past the end gives an empty string.
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, end);
    const std::size_t from = byte_offset(utf8, start);
    return std::string(utf8.substr(from, byte_offset(utf8, end) - from));
}

Tree::Tree(const PresenceOptions& options) {
    application_ = {ROOT, Role::application, options.application, "", "", ""};
    frame_ = {std::string(PREFIX) + "/1", Role::frame, options.application, "", "", "window"};
}

// For the focused and the retired object the pointer names a slot of the tree, which the next
// focus() fills with another object, so it must not be kept across that call.
const Object* Tree::at(std::string_view path) const {
    if (path == application_.path) return &application_;
    if (path == frame_.path) return &frame_;
    if (focused_ && path == focused_->path) return &*focused_;
    if (retired_ && path == retired_->path) return &*retired_;
    return nullptr;
}

std::vector<const Object*> Tree::children(const Object& object) const {
    if (&object == &application_) return {&frame_};
    if (&object == &frame_ && focused_) return {&*focused_};
    return {};
}

std::int32_t Tree::index_in_parent(const Object& object) const {
    // The retired object gets -1 because children() no longer lists it, although parent() still
    // names the frame.
    return &object == &application_ || (retired_ && &object == &*retired_) ? -1 : 0;
}

Reference Tree::parent(const Object& object) const {
    if (&object == &application_) return desktop;
    if (&object == &frame_) return reference(application_);
    return reference(frame_);
}

std::uint64_t Tree::states(const Object& object) const {
    if (&object == &application_) return 0;
    const std::uint64_t shown = bit(ENABLED) | bit(SENSITIVE) | bit(SHOWING) | bit(VISIBLE);
    if (&object == &frame_) {
        return shown | bit(RESIZABLE) | (window_focused_ ? bit(ACTIVE) : 0);
    }
    // Both conditions are needed: an object keeps its place while the window is inactive, and a
    // retired one stays focusable but is never reported as focused.
    const bool focused = window_focused_ && focused_ && &object == &*focused_;
    std::uint64_t states = shown | bit(FOCUSABLE) | (focused ? bit(FOCUSED) : 0);
    if (object.role == Role::entry) states |= bit(EDITABLE) | bit(SINGLE_LINE);
    return states;
}

std::vector<const char*> Tree::interfaces(const Object& object) const {
    if (&object == &application_) {
        return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Application"};
    }
    if (&object != &frame_ && has_text(object.role)) {
        return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Component", "org.a11y.atspi.Text"};
    }
    return {"org.a11y.atspi.Accessible", "org.a11y.atspi.Component"};
}

bool Tree::has_interface(const Object& object, std::string_view interface) const {
    const auto all = interfaces(object);
    // Comparing through the string_view compares the characters, not the pointers.
    return std::any_of(all.begin(), all.end(), [&](const char* i) { return interface == i; });
}

std::vector<std::string> Tree::paths() const {
    std::vector<std::string> paths{application_.path, frame_.path};
    if (focused_) paths.push_back(focused_->path);
    if (retired_) paths.push_back(retired_->path);
    return paths;
}

Event Tree::state_changed(const Object& object, const char* state, bool on) const {
    return {.path = object.path,
            .interface = OBJECT_EVENT,
            .member = "StateChanged",
            .detail = state,
            .detail1 = on ? 1 : 0};
}

std::vector<Event> Tree::window_focus(bool focused) {
    // A repeated value produces no events, so the activation events come only on a real change.
    if (focused == window_focused_) return {};
    window_focused_ = focused;
    std::vector<Event> events;
    // On loss the object gives up the focus before the frame turns inactive; on gain the frame
    // turns active first. The events thus never show a focused object in an inactive frame.
    if (!focused && focused_) events.push_back(state_changed(*focused_, "focused", false));
    events.push_back(state_changed(frame_, "active", focused));
    events.push_back({.path = frame_.path,
                      .interface = WINDOW_EVENT,
                      .member = focused ? "Activate" : "Deactivate",
                      .text = frame_.name});
    if (focused && focused_) events.push_back(state_changed(*focused_, "focused", true));
    return events;
}

// The old object's removal is announced before the new one's addition. With the first object at
// number 2, a second call puts the new one at 3 and retires 2; a third drops 2 altogether.
std::vector<Event> Tree::focus(Role role, std::string name, std::string text) {
    std::vector<Event> events;
    if (focused_) {
        if (window_focused_) events.push_back(state_changed(*focused_, "focused", false));
        events.push_back({.path = frame_.path,
                          .interface = OBJECT_EVENT,
                          .member = "ChildrenChanged",
                          .detail = "remove",
                          .child = reference(*focused_)});
    }
    // The events above copied the old path, so they must be built before this move empties it.
    // Whatever was retired earlier is overwritten here.
    retired_ = std::move(focused_);
    Object next;
    // A fresh number even for an identical name keeps a late question about the old path from
    // reaching the new object.
    next.path = std::string(PREFIX) + "/" + std::to_string(next_++);
    next.role = role;
    next.name = std::move(name);
    if (has_text(role)) next.text = std::move(text);
    next.id = "focus";
    focused_ = std::move(next);
    events.push_back({.path = frame_.path,
                      .interface = OBJECT_EVENT,
                      .member = "ChildrenChanged",
                      .detail = "add",
                      .child = reference(*focused_)});
    // While the window is inactive this event is left out; window_focus(true) sends it later.
    if (window_focused_) events.push_back(state_changed(*focused_, "focused", true));
    return events;
}

std::vector<Event> Tree::rename(std::string name) {
    if (!focused_ || focused_->name == name) return {};
    focused_->name = std::move(name);
    return {{.path = focused_->path,
             .interface = OBJECT_EVENT,
             .member = "PropertyChange",
             .detail = "accessible-name",
             .text = focused_->name}};
}

// Only the common front is kept; a shared ending is sent again. From "e2e4" to "e2e5", "4" is
// deleted at 3, "5" is inserted at 3 and the caret moves to 4.
std::vector<Event> Tree::set_text(std::string text) {
    if (!focused_ || !has_text(focused_->role) || focused_->text == text) return {};
    std::string& old = focused_->text;
    // What stays in front, in whole characters, and what goes and comes after it.
    std::size_t same = 0;
    while (same < old.size() && same < text.size() && old[same] == text[same]) ++same;
    // Two characters can share their first byte: "é" (C3 A9) and "è" (C3 A8) agree for one byte.
    // Stepping back to 0 keeps the cut from splitting them.
    while (same > 0 && same < std::max(old.size(), text.size()) &&
           ((same < old.size() && (static_cast<unsigned char>(old[same]) & 0xC0) == 0x80) ||
            (same < text.size() && (static_cast<unsigned char>(text[same]) & 0xC0) == 0x80))) {
        --same;
    }
    const auto at = character_count(std::string_view(old).substr(0, same));
    std::vector<Event> events;
    // Both pieces are copied before the stored text is replaced, since `old` refers to the
    // object's own string.
    const std::string gone = old.substr(same), come = text.substr(same);
    if (!gone.empty()) {
        events.push_back({.path = focused_->path,
                          .interface = OBJECT_EVENT,
                          .member = "TextChanged",
                          .detail = "delete",
                          .detail1 = at,
                          .detail2 = character_count(gone),
                          .text = gone});
    }
    if (!come.empty()) {
        events.push_back({.path = focused_->path,
                          .interface = OBJECT_EVENT,
                          .member = "TextChanged",
                          .detail = "insert",
                          .detail1 = at,
                          .detail2 = character_count(come),
                          .text = come});
    }
    old = std::move(text);
    // No caret position is stored, so the caret is always reported at the end of the text.
    events.push_back({.path = focused_->path,
                      .interface = OBJECT_EVENT,
                      .member = "TextCaretMoved",
                      .detail1 = character_count(old)});
    return events;
}

// Unlike rename(), this does not compare with the old value, so the same news given twice is sent
// twice. Before any object has the focus, the frame carries it.
std::vector<Event> Tree::announce(std::string news) {
    Object& object = focused_ ? *focused_ : frame_;
    object.description = std::move(news);
    return {{.path = object.path,
             .interface = OBJECT_EVENT,
             .member = "PropertyChange",
             .detail = "accessible-description",
             .text = object.description}};
}

}  // namespace brackwell::a11y
