#pragma once

// A window manager's ping of one window: from a second X connection, on a thread of its own, a
// `_NET_WM_PING` client message every 10 ms (sent whether or not the last one was answered, as a
// window manager keeps pinging), each answer timed from when its ping was sent. The window
// answers from its event loop (Qt sends the message back to the root window), so the longest
// answer is how long the window manager saw the window unanswering.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace velto::bench {

// The atom of `name` on the connection (none when the server does not answer).
inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

class WmPing {
 public:
  using Clock = std::chrono::steady_clock;

  // Pings `window` on the display of DISPLAY until stopped.
  explicit WmPing(std::uint32_t window,
                  std::chrono::milliseconds interval = std::chrono::milliseconds(10))
      : window_(window), interval_(interval) {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
      xcb_screen_next(&screens);
    root_ = screens.data->root;
    protocols_ = atom("WM_PROTOCOLS");
    ping_ = atom("_NET_WM_PING");
    // The answers go to the root window, for the clients that listen there to its structure (Qt
    // sends them so) or to its substructure (where a window manager listens for them).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    thread_ = std::thread([this] { run(); });
  }

  ~WmPing() {
    stop();
    if (connection_) xcb_disconnect(connection_);
  }

  WmPing(const WmPing&) = delete;
  WmPing& operator=(const WmPing&) = delete;

  bool connected() const { return thread_.joinable() || stopped_; }

  // Stops pinging; a ping still unanswered counts for as long as it has waited.
  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
    stopped_ = true;
    const Clock::time_point now = Clock::now();
    for (const auto& [sequence, sent] : waiting_) {
      longest_ = std::max(longest_, now - sent);
      ++unanswered_;
    }
    waiting_.clear();
  }

  double longestAnswerMs() const {
    return std::chrono::duration<double, std::milli>(longest_).count();
  }
  int sent() const { return int(sequence_); }
  int unanswered() const { return unanswered_; }

 private:
  xcb_atom_t atom(const char* name) { return internAtom(connection_, name); }

  void send() {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = protocols_;
    message.data.data32[0] = ping_;
    message.data.data32[1] = ++sequence_;  // where a window manager puts its timestamp
    message.data.data32[2] = window_;
    waiting_[sequence_] = Clock::now();
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  void readAnswers() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type == protocols_ && message->data.data32[0] == ping_ &&
            message->data.data32[2] == window_) {
          const auto found = waiting_.find(message->data.data32[1]);
          if (found != waiting_.end()) {
            longest_ = std::max(longest_, Clock::now() - found->second);
            waiting_.erase(found);
          }
        }
      }
      std::free(event);
    }
  }

  void run() {
    Clock::time_point next = Clock::now();
    pollfd display{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stopping_ && !xcb_connection_has_error(connection_)) {
      const Clock::time_point now = Clock::now();
      if (now >= next) {
        send();
        next += interval_;
        if (next < now) next = now + interval_;
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
      poll(&display, 1, int(std::clamp<std::int64_t>(wait.count(), 0, 10)));
      readAnswers();
    }
  }

  std::uint32_t window_;
  std::chrono::milliseconds interval_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t ping_ = XCB_ATOM_NONE;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  bool stopped_ = false;
  // Only the thread touches these until it is joined.
  std::uint32_t sequence_ = 0;
  std::map<std::uint32_t, Clock::time_point> waiting_;
  Clock::duration longest_{};
  int unanswered_ = 0;
};

}  // namespace velto::bench
