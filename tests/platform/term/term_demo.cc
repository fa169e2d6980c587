// A small full-screen program over the console, for the tmux tests of the
// terminal layer: it draws a box, shows the code of every key it gets, and
// can end itself in the ways a real program can.
//
//   q, Esc   end normally (status 0)
//   s        raise SIGSEGV          a   abort()
//   b        ring the bell          c   next cursor shape   v   cursor on/off
//   l        a long run that looks at the keyboard without waiting; Esc stops it
//
// With TERM_DEMO_HOOK_FILE set, the interrupt hook writes the signal's number
// there, so a test can see it ran.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/host.h"
#include "platform/core/keyboard.h"
#include "platform/core/screen.h"
#include "platform/term/console.h"

namespace {

void Box(twin::Screen& s, int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) s.Put(r, c, ' ', attr);
  for (int c = left + 1; c < right; ++c) {
    s.Put(top, c, 0xCD, attr);
    s.Put(bottom, c, 0xCD, attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    s.Put(r, left, 0xBA, attr);
    s.Put(r, right, 0xBA, attr);
  }
  s.Put(top, left, 0xC9, attr);
  s.Put(top, right, 0xBB, attr);
  s.Put(bottom, left, 0xC8, attr);
  s.Put(bottom, right, 0xBC, attr);
}

void Draw(twin::Screen& s, int display_type, const std::string& history, int last) {
  s.Clear(0x17);
  Box(s, 2, 10, 12, 69, 0x1F);
  s.PutText(2, 30, "[ Terminal demo ]", 0x1E);
  s.PutText(4, 12, "Display type: " + std::to_string(display_type), 0x1F);
  s.PutText(5, 12, "Last key: " + std::to_string(last) + "     ", 0x1F);
  s.PutText(6, 12, "Keys: " + history, 0x1F);
  // Code page 437 samples: accents, shades, single lines, control glyphs.
  const std::string sample =
      "\x80\x81\x82\x83\x84 \xB0\xB1\xB2\xDB \xDA\xC4\xBF\xC0\xD9 \x01\x02\x03\x04";
  s.PutText(8, 12, "Glyphs: " + sample, 0x1F);
  for (int colour = 0; colour < 16; ++colour)
    s.Put(10, 12 + colour, 0xDB, static_cast<uint8_t>(colour));
  s.PutText(10, 30, "blink", 0x9F);
  s.PutText(24, 0, "q quit  s SIGSEGV  a abort  b bell  c cursor  v visible  l long run", 0x70);
  s.SetCursor(5, 22);
}

}  // namespace

int main(int argc, char** argv) {
  twin::PlatformOptions opts = twin::ParsePlatformOptions(argc, argv);
  if (!opts.ok()) {
    fprintf(stderr, "term_demo: %s\n", opts.error.c_str());
    return 2;
  }
  twin::Screen screen;
  std::string error;
  std::unique_ptr<twin::Console> console =
      twin::Console::Open(opts, &screen, twin::RealHost(), &error);
  if (!console) {
    fprintf(stderr, "term_demo: %s\n", error.c_str());
    return 2;
  }
  console->SetInterruptHook([](int sig) {
    if (const char* path = getenv("TERM_DEMO_HOOK_FILE")) {
      int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        std::string text = std::to_string(sig) + "\n";
        ssize_t r = write(fd, text.data(), text.size());
        (void)r;
        close(fd);
      }
    }
  });
  twin::Keyboard keyboard(console->keys(), console->clock());
  keyboard.SetIdleHook([&] { console->Present(false); });
  std::string history;
  int last = 0;
  Draw(screen, console->display_type(), history, last);
  for (;;) {
    int k = keyboard.WaitKey();
    last = k;
    history += std::to_string(k) + " ";
    if (history.size() > 50) history.erase(0, history.size() - 50);
    if (k == 'q' || k == twin::key::kEsc) break;
    if (k == 's') raise(SIGSEGV);
    if (k == 'a') abort();
    if (k == 'b') console->Bell();
    if (k == 'c') {
      auto shape = static_cast<int>(screen.cursor_shape());
      screen.SetCursorShape(static_cast<twin::CursorShape>((shape + 1) % 3));
    }
    if (k == 'v') screen.SetCursorVisible(!screen.cursor_visible());
    Draw(screen, console->display_type(), history, last);
    if (k == 'l') {
      // A long run: the screen changes all the time, the keyboard is looked
      // at once per step without waiting.
      for (long i = 0; i < 200000000L; ++i) {
        if (i % 1000 == 0)
          screen.PutText(14, 12, "Long run, step " + std::to_string(i) + "   ", 0x4F);
        int got = keyboard.InkeyNow();
        if (got == twin::key::kEsc) {
          screen.PutText(15, 12, "Long run stopped by Esc", 0x4F);
          break;
        }
      }
    }
  }
  return console->Finish(0);
}
