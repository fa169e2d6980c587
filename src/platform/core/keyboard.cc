/*
 * Serves reads of a key from two queues before asking the key source: keys the program pushed,
 * then keys typed ahead. Inkey and InkeyNow take a key and record it as the last one, NextKey only
 * looks, and WaitKey loops on Inkey, running hot key handlers in between. Each read runs the idle
 * hook first, even when a key is already waiting.
 */
#include "platform/core/keyboard.h"

#include <algorithm>
#include <cmath>

namespace twin {

int Keyboard::TakeFromSource(int64_t timeout_ms) {
  std::deque<int> pushed;
  int k = source_->Wait(timeout_ms, &pushed);
  for (int p : pushed) typed_.push_back(p);
  return k;
}

bool Keyboard::TakeWaiting(int* key) {
  std::deque<int>* from = !buffer_.empty() ? &buffer_ : !typed_.empty() ? &typed_ : nullptr;
  if (from == nullptr) return false;
  *key = from->front();
  from->pop_front();
  last_key_ = *key;
  return true;
}

int Keyboard::Inkey(double seconds) {
  Idle();
  if (int k = 0; TakeWaiting(&k)) return k;
  // Rounded to whole milliseconds, so 0.25 becomes 250; zero or less becomes -1, a wait without
  // limit.
  int64_t timeout = seconds > 0 ? static_cast<int64_t>(std::llround(seconds * 1000.0)) : -1;
  int k = TakeFromSource(timeout);
  if (k != 0) last_key_ = k;
  return k;
}

int Keyboard::InkeyNow() {
  Idle();
  if (int k = 0; TakeWaiting(&k)) return k;
  int k = source_->Poll();
  if (k == 0) return 0;
  last_key_ = k;
  return k;
}

int Keyboard::NextKey() {
  Idle();
  if (buffer_.empty() && typed_.empty()) {
    int k = source_->Poll();
    // Poll has removed the key from the source, so it is kept here for the next read.
    if (k != 0) typed_.push_back(k);
  }
  return !buffer_.empty() ? buffer_.front() : typed_.empty() ? 0 : typed_.front();
}

void Keyboard::SetHotKey(int code, std::function<void()> handler, std::string label) {
  for (auto it = hot_keys_.begin(); it != hot_keys_.end(); ++it) {
    if (it->code == code) {
      hot_keys_.erase(it);
      break;
    }
  }
  if (handler) hot_keys_.push_back({code, std::move(handler), std::move(label)});
}

std::vector<Keyboard::HotKeyLabel> Keyboard::HotKeyLabels() const {
  std::vector<HotKeyLabel> out;
  for (const HotKey& h : hot_keys_) {
    if (!h.label.empty()) out.push_back({h.code, h.label});
  }
  // Function keys in their own order (F1 28, F2..F10 -1..-9), whatever
  // order they were bound in.
  auto rank = [](int code) { return code == key::kF1 ? 1 : code < 0 ? 1 - code : 100 + code; };
  // F1 ranks 1, F2 (-1) ranks 2, F10 (-9) ranks 10 and Enter (13) ranks 113.
  std::stable_sort(out.begin(), out.end(), [&rank](const HotKeyLabel& a, const HotKeyLabel& b) {
    return rank(a.code) < rank(b.code);
  });
  return out;
}

int Keyboard::WaitKey() {
  for (;;) {
    int k = Inkey(0);
    if (k == 0) continue;
    // While a handler runs, a hot key pressed in its own waits is returned as a plain key.
    if (!in_hot_key_) {
      for (const HotKey& h : hot_keys_) {
        if (h.code == k) {
          in_hot_key_ = true;
          auto handler = h.handler;  // the handler may rebind keys
          handler();
          in_hot_key_ = false;
          k = 0;
          break;
        }
      }
    }
    if (k != 0) return k;
  }
}

}  // namespace twin
