/*
 * Starts a page server as a child process and takes its address from the first line it prints,
 * stops such a child with a grace period, and reads what the page shows through a Browser session.
 * page_capture runs CAPTURE_SCRIPT in the page, which returns the canvas shrunk to frame size as a
 * palette and run-length string, and rebuilds the pixels from it. page_screen_wait repeats that
 * capture until screen_read gives a screen the caller accepts. page_serve must succeed before its
 * address is used, and page_stop undoes it.
 */
#include "tests/browser/support/page.h"

#include "tests/window/support/wait.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// How long page_stop waits after SIGTERM before it sends SIGKILL, in milliseconds.
constexpr int STOP_GRACE_MS = 2000;

// The canvas copied into a 2D canvas of the frame's size, one pixel of each scale by scale block
// (a WebGL canvas keeps its picture for this), and sent small: "width height colour,colour,...;"
// and then the pixels row by row as runs, each a letter for the colour's place in the list (A for
// the first) and the run's length.
constexpr char CAPTURE_SCRIPT[] = R"(
var c = document.getElementById('screen');
if (!c || !window.Module || !Module.calledRun || !c.width) return '';
var n = +c.dataset.scale || 1;
var t = document.createElement('canvas');
t.width = Math.floor(c.width / n);
t.height = Math.floor(c.height / n);
var x = t.getContext('2d');
x.imageSmoothingEnabled = false;
x.drawImage(c, 0, 0, t.width * n, t.height * n, 0, 0, t.width, t.height);
var d = new Uint32Array(x.getImageData(0, 0, t.width, t.height).data.buffer);
var colours = [], index = new Map(), runs = [], last = -1, length = 0;
for (var i = 0; i < d.length; ++i) {
  var v = d[i];
  if (v === last) { ++length; continue; }
  if (length) runs.push(String.fromCharCode(65 + index.get(last)) + length);
  if (!index.has(v)) { index.set(v, colours.length); colours.push(v); }
  last = v;
  length = 1;
}
if (length) runs.push(String.fromCharCode(65 + index.get(last)) + length);
if (colours.length > 58) return '';
return t.width + ' ' + t.height + ' ' + colours.join(',') + ';' + runs.join('');
)";

} // namespace

bool page_serve(PageServer& server, const std::string& server_script, const std::string& folder,
                bool isolation_headers, int timeout_ms) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> argv = {"/usr/bin/python3", server_script, folder};
    if (!isolation_headers) argv.push_back("--no-isolation-headers");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // posix_spawn does not search PATH, so the interpreter is named by its full path.
    int failed = posix_spawn(&server.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed so that, when the server exits, read sees end
    // of file and the loop stops at once instead of waiting out the deadline.
    close(fds[1]);
    if (failed) {
        server.pid = 0;
        close(fds[0]);
        return false;
    }
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Reads in polls of 50 ms until a newline arrives or timeout_ms passes; a poll that times out
    // just tries again, so the deadline is checked about every 50 ms.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[256];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        // End of file or a read error: the server will print nothing more.
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    close(fds[0]);
    // Without a full line the server is stopped and reaped before returning false, so nothing
    // stays running.
    if (line.find('\n') == std::string::npos) {
        page_stop(server);
        return false;
    }
    server.address = line.substr(0, line.find('\n'));
    return true;
}

void page_stop(PageServer& server) {
    // pid 0 means nothing is running, and it is set again at the end, so a second call, or one
    // after a failed spawn, does nothing.
    if (server.pid == 0) return;
    int status = 0;
    kill(server.pid, SIGTERM);
    // Polls every 10 ms for up to STOP_GRACE_MS; any nonzero waitpid result, an error included,
    // ends the wait.
    if (!wait_until([&] { return waitpid(server.pid, &status, WNOHANG) != 0; }, STOP_GRACE_MS,
                    10)) {
        // Still running after the grace period: killed outright and waited for without a limit.
        kill(server.pid, SIGKILL);
        waitpid(server.pid, &status, 0);
    }
    server.pid = 0;
}

bool page_capture(Browser& browser, WindowCapture& capture) {
    // An empty result, from a page without a started program or with more than 58 colours, fails
    // the sscanf below.
    std::string text = json_text(browser_script(browser, CAPTURE_SCRIPT));
    int width = 0, height = 0, used = 0;
    // %n records where the colour list starts: for the text 3 2 4278190335;A6 used is 4, there is
    // one colour, and one run fills all six pixels.
    if (sscanf(text.c_str(), "%d %d %n", &width, &height, &used) < 2 || width <= 0 || height <= 0)
        return false;
    size_t end_of_colours = text.find(';', size_t(used));
    if (end_of_colours == std::string::npos) return false;
    // The canvas's pixels are RGBA in memory, read here as the numbers 0xAABBGGRR.
    std::vector<uint32_t> colours;
    for (const char* at = text.c_str() + used; *at != ';';) {
        char* end = nullptr;
        uint32_t abgr = uint32_t(strtoul(at, &end, 10));
        // Swaps red and blue and drops alpha, giving 0xRRGGBB: opaque red, bytes FF 00 00 FF,
        // reads as 0xFF0000FF and becomes 0xFF0000.
        colours.push_back((abgr & 0xFF) << 16 | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF));
        at = *end == ',' ? end + 1 : end;
    }
    capture = WindowCapture{width, height, 2, {}};
    capture.pixels.reserve(size_t(width) * size_t(height));
    for (const char* at = text.c_str() + end_of_colours + 1; *at != '\0';) {
        // A run's letter is its colour's place counted from A, so characters past Z are used too;
        // the count follows it in decimal.
        size_t colour = size_t(*at - 'A');
        char* end = nullptr;
        unsigned long length = strtoul(at + 1, &end, 10);
        // Rejects a letter beyond the palette, a run with no count, or runs that would go past
        // width times height pixels.
        if (colour >= colours.size() || end == at + 1 ||
            capture.pixels.size() + length > size_t(width) * size_t(height))
            return false;
        capture.pixels.insert(capture.pixels.end(), length, colours[colour]);
        at = end;
    }
    // Runs that stop short of width times height pixels also fail.
    return capture.pixels.size() == size_t(width) * size_t(height);
}

bool page_screen_wait(Browser& browser, TextScreen& screen,
                      const std::function<bool(const TextScreen&)>& ready, int timeout_ms) {
    return wait_until(
        [&] {
            WindowCapture capture;
            if (!page_capture(browser, capture)) return false;
            // A scale of 0 counts as no frame and the wait tries again; scale 1 is read directly,
            // any other passes through capture_unscaled first.
            int scale = capture_frame_scale(capture);
            if (scale == 0) return false;
            screen = screen_read(scale == 1 ? capture : capture_unscaled(capture, scale));
            // screen keeps the last screen read even when ready rejects it, so after a timeout the
            // caller still has something to report.
            return screen.error.empty() && ready(screen);
        },
        timeout_ms, 20);
}

std::string page_notice(Browser& browser) {
    // Only a notice element shown with display block counts; a hidden or missing one gives an
    // empty string.
    return json_text(
        browser_script(browser, "var n = document.getElementById('notice');"
                                "return n && n.style.display == 'block' ? n.textContent : '';"));
}
