// A terminal for the window kit that tests script: events handed out in
// order, time that moves only when the kit waits, and the last cells drawn.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "KitTerminal.h"
#include "WindowKit.h"

namespace glintra::test {

class FakeKitTerminal : public KitTerminal {
 public:
  void Draw(const KitGrid& cells, const KitCursor& cursor) override {
    Shown = cells;
    Cursor = cursor;
    ++Draws;
  }
  // With nothing scripted a wait times out; a wait without limit means the
  // script is over, and the terminal goes away.
  KitEvent ReadEvent(int timeoutMs) override {
    if (Events.empty()) {
      if (timeoutMs < 0) return {KitEvent::Kind::HangUp, 0, {}};
      Now += timeoutMs;
      return {};
    }
    KitEvent ev = Events.front();
    Events.pop_front();
    return ev;
  }
  void Beep() override { ++Beeps; }
  void Pause(int ms) override { Now += ms; }
  int64_t Millis() override { return Now; }
  void Finish(const std::string& closingLine) override {
    Finished = true;
    ClosingLine = closingLine;
  }

  void Key(int key) { Events.push_back({KitEvent::Kind::Key, key, {}}); }
  void Keys(const std::string& text) {
    for (unsigned char c : text) Key(c);
  }
  void Mouse(MouseAction action, int button, int x, int y) {
    Events.push_back({KitEvent::Kind::Mouse, 0, {action, button, x, y}});
  }

  std::deque<KitEvent> Events;
  KitGrid Shown{};
  KitCursor Cursor;
  int Draws = 0, Beeps = 0;
  int64_t Now = 0;
  bool Finished = false;
  std::string ClosingLine;
};

// Starts the kit on a fresh fake terminal and returns it (the kit owns it).
inline FakeKitTerminal& StartFakeKit() {
  auto terminal = std::make_unique<FakeKitTerminal>();
  FakeKitTerminal& fake = *terminal;
  KitStart(std::move(terminal));
  WinInit(5);
  return fake;
}

}  // namespace glintra::test
