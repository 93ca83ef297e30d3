// A page folder served on loopback by the project's own server (tools/serve-web.py), with or
// without the headers that make it cross-origin isolated, and what the page shows read from its
// canvas's pixels as the window tests read a window: a capture, read back as an 80x25 text screen
// by the program's own glyph tables. Include it after <gtest/gtest.h> (it includes xclient.h).
#pragma once

#include "tests/browser/support/webdriver.h"
#include "tests/window/support/screen_reader.h"

#include <functional>
#include <string>
#include <sys/types.h>

struct PageServer {
    pid_t pid = 0;
    std::string address; // "http://127.0.0.1:PORT/"
};

// Serves `folder` with `server_script` (tools/serve-web.py) on a free port; false, with nothing
// left running, when it has not printed its address within timeout_ms.
bool page_serve(PageServer& server, const std::string& server_script, const std::string& folder,
                bool isolation_headers, int timeout_ms = 10000);
void page_stop(PageServer& server);

// The canvas's picture at the frame's size (a pixel of each block of the scale); false while the
// page has none.
bool page_capture(Browser& browser, WindowCapture& capture);

// Reads the canvas until it reads as an 80x25 text screen for which `ready` holds, at most
// timeout_ms; `screen` is the last screen read.
bool page_screen_wait(Browser& browser, TextScreen& screen,
                      const std::function<bool(const TextScreen&)>& ready, int timeout_ms);

// The text of the page's notice (the end of the game), or "" while there is none.
std::string page_notice(Browser& browser);
