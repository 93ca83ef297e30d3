#include "tests/browser/support/page.h"

#include "tests/window/support/wait.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int STOP_GRACE_MS = 2000;

// The canvas copied into a 2D canvas of its size (a WebGL canvas keeps its picture for this) and
// sent as "width height base64-of-RGBA".
constexpr char CAPTURE_SCRIPT[] = R"(
var c = document.getElementById('screen');
if (!c || !window.Module || !Module.calledRun || !c.width) return '';
var t = document.createElement('canvas');
t.width = c.width;
t.height = c.height;
var x = t.getContext('2d');
x.drawImage(c, 0, 0);
var d = x.getImageData(0, 0, t.width, t.height).data;
var s = '';
for (var i = 0; i < d.length; i += 0x8000)
  s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return t.width + ' ' + t.height + ' ' + btoa(s);
)";

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::vector<uint8_t> base64_decode(const std::string& text, size_t from) {
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() - from) / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = from; i < text.size(); ++i) {
        int d = base64_digit(text[i]);
        if (d < 0) continue;
        bits = (bits << 6) | uint32_t(d);
        if (++count == 4) {
            bytes.push_back(uint8_t(bits >> 16));
            bytes.push_back(uint8_t(bits >> 8));
            bytes.push_back(uint8_t(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        bytes.push_back(uint8_t(bits >> 10));
        bytes.push_back(uint8_t(bits >> 2));
    } else if (count == 2) {
        bytes.push_back(uint8_t(bits >> 4));
    }
    return bytes;
}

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
    int failed = posix_spawn(&server.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) {
        server.pid = 0;
        close(fds[0]);
        return false;
    }
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[256];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (line.find('\n') == std::string::npos) {
        page_stop(server);
        return false;
    }
    server.address = line.substr(0, line.find('\n'));
    return true;
}

void page_stop(PageServer& server) {
    if (server.pid == 0) return;
    int status = 0;
    kill(server.pid, SIGTERM);
    if (!wait_until([&] { return waitpid(server.pid, &status, WNOHANG) != 0; }, STOP_GRACE_MS,
                    10)) {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, &status, 0);
    }
    server.pid = 0;
}

bool page_capture(Browser& browser, WindowCapture& capture) {
    std::string text = json_text(browser_script(browser, CAPTURE_SCRIPT));
    int width = 0, height = 0, used = 0;
    if (sscanf(text.c_str(), "%d %d %n", &width, &height, &used) < 2 || width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> rgba = base64_decode(text, size_t(used));
    if (rgba.size() != size_t(width) * size_t(height) * 4) return false;
    capture = WindowCapture{width, height, 2, {}};
    capture.pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < capture.pixels.size(); ++i)
        capture.pixels[i] = uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 |
                            uint32_t(rgba[i * 4 + 2]);
    return true;
}

bool page_screen_wait(Browser& browser, TextScreen& screen,
                      const std::function<bool(const TextScreen&)>& ready, int timeout_ms) {
    return wait_until(
        [&] {
            WindowCapture capture;
            if (!page_capture(browser, capture)) return false;
            int scale = capture_frame_scale(capture);
            if (scale == 0) return false;
            screen = screen_read(scale == 1 ? capture : capture_unscaled(capture, scale));
            return screen.error.empty() && ready(screen);
        },
        timeout_ms, 20);
}

std::string page_notice(Browser& browser) {
    return json_text(
        browser_script(browser, "var n = document.getElementById('notice');"
                                "return n && n.style.display == 'block' ? n.textContent : '';"));
}
