/*
 * Drives a headless Chromium through chromedriver: browser_start spawns the driver on a port found
 * free, waits for its /status and opens a session whose id later commands put in their paths, and
 * browser_stop undoes each step in reverse. Every request is a fresh loopback connection carrying
 * one HTTP/1.1 request with Connection: close, and read_answer collects the reply up to its
 * Content-Length or the connection's end. Answers are never fully parsed: json_member finds a
 * member by scanning the raw text, skip_value finds where a value ends, and json_text decodes
 * strings. Key and pointer input go as WebDriver action lists, each followed by a release of all
 * input.
 */
#include "tests/browser/support/webdriver.h"

#include "tests/window/support/wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// posix_spawn does not search PATH, so both programs are named by full path.
constexpr char CHROMIUM[] = "/usr/bin/chromium";
constexpr char CHROMEDRIVER[] = "/usr/bin/chromedriver";
// Default limit for one request's answer, in milliseconds; the status probe and the session's end
// use shorter ones.
constexpr int REQUEST_TIMEOUT_MS = 60000;
// Grace period after SIGTERM before chromedriver is killed, in milliseconds.
constexpr int STOP_GRACE_MS = 3000;

// The flags every run needs: headless as root on a machine without network (the background
// connections would be refused and retried), in a profile of its own.
const char* const CHROMIUM_FLAGS[] = {
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-dev-shm-usage",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
};

// A free loopback port: one the system hands out, closed again for the driver to take.
int free_port() {
    // The address keeps port 0 from its zero initialisation, so bind takes any free port and
    // getsockname reads which one; any failure returns 0.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

int connect_loopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection fail here instead of raising SIGPIPE
        // in the test process; a short send continues from where it stopped.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// Reads until the answer is complete (its Content-Length, or the end of the connection), at
// most timeout_ms.
bool read_answer(int fd, std::string& answer, int timeout_ms) {
    long long deadline_left = timeout_ms;
    size_t body_start = std::string::npos, length = std::string::npos;
    char buffer[65536];
    while (deadline_left > 0) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 100 ms and charges each slice in full, so the budget counts
        // time spent polling, not reading.
        int step = int(deadline_left < 100 ? deadline_left : 100);
        int ready = poll(&p, 1, step);
        deadline_left -= step;
        if (ready <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) return false;
        // The peer closed: complete if the header had ended, and without a Content-Length the
        // answer is everything received, header included.
        if (n == 0) return body_start != std::string::npos;
        answer.append(buffer, size_t(n));
        if (body_start == std::string::npos) {
            size_t end = answer.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            body_start = end + 4;
            std::string head = answer.substr(0, end);
            // Header names are lowercased so Content-Length matches in any case; strtoul then
            // skips the spaces after the colon.
            for (char& c : head) c = char(tolower(static_cast<unsigned char>(c)));
            size_t at = head.find("content-length:");
            if (at != std::string::npos) length = strtoul(head.c_str() + at + 15, nullptr, 10);
        }
        // With body_start 120 and length 14 the answer is done once 134 bytes are in, and is cut
        // down to just those 14 body bytes.
        if (length != std::string::npos && answer.size() >= body_start + length) {
            answer = answer.substr(body_start, length);
            return true;
        }
    }
    return false;
}

// One HTTP/1.1 request to the driver; the answer's body, or "" with `error` set.
std::string http_request(Browser& browser, const std::string& method, const std::string& path,
                         const std::string& body, int timeout_ms = REQUEST_TIMEOUT_MS) {
    int fd = connect_loopback(browser.driver_port);
    if (fd < 0) {
        browser.error = "no connection to chromedriver";
        return "";
    }
    // Connection: close makes the driver end the connection after answering, so each request uses
    // its own socket.
    std::string request = method + " " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(browser.driver_port) +
                          "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    std::string answer;
    bool ok = send_all(fd, request) && read_answer(fd, answer, timeout_ms);
    close(fd);
    if (!ok) {
        browser.error = method + " " + path + ": no complete answer";
        return "";
    }
    return answer;
}

// The answer's value, or "" with `error` set when the answer is an error.
std::string answer_value(Browser& browser, const std::string& answer) {
    std::string value = json_member(answer, "value");
    // A WebDriver error answer has an object value with an error member; only object values are
    // searched for it.
    std::string error = value.size() > 1 && value[0] == '{' ? json_member(value, "error") : "";
    // An empty answer already has error set by http_request; an error answer stores up to 2000
    // characters of itself.
    if (answer.empty() || !error.empty()) {
        if (!answer.empty()) browser.error = answer.substr(0, 2000);
        return "";
    }
    // A success without a value member still gives non-empty text, since callers test for
    // emptiness to detect failure.
    return value.empty() ? "null" : value;
}

size_t skip_value(const std::string& json, size_t at);

size_t skip_string(const std::string& json, size_t at) {
    // at is at the opening quote; a backslash skips the next character so an escaped quote does
    // not end the string. Returns the index after the closing quote, or the text's size when there
    // is none.
    for (++at; at < json.size(); ++at) {
        if (json[at] == '\\')
            ++at;
        else if (json[at] == '"')
            return at + 1;
    }
    return json.size();
}

// The end of the JSON value that starts at `at`.
size_t skip_value(const std::string& json, size_t at) {
    if (at >= json.size()) return at;
    if (json[at] == '"') return skip_string(json, at);
    // Brackets of both kinds are counted together and strings skipped whole: in {"a":[1,"}"]} the
    // depth goes 1, 2, back to 1 and to 0 at the last brace, ignoring the quoted one.
    if (json[at] == '{' || json[at] == '[') {
        int depth = 0;
        while (at < json.size()) {
            char c = json[at];
            if (c == '"') {
                at = skip_string(json, at);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return at + 1;
            }
            ++at;
        }
        return at;
    }
    while (at < json.size() && json[at] != ',' && json[at] != '}' && json[at] != ']') ++at;
    return at;
}

// Encodes in one to three bytes, enough for any four-hex-digit escape: 0xE9 gives C3 A9, 0x20AC
// gives E2 82 AC.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The children's output and errors go to /dev/null; nothing here reads them.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // 0 means the spawn failed; callers test for it.
    return failed ? 0 : pid;
}

} // namespace

// ---- JSON ------------------------------------------------------------------------------------

std::string json_quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control characters become a backslash-u escape, byte 0x01 giving u0001; bytes
            // from 0x80 up pass through, so UTF-8 text stays as it is.
            if (c < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string json_member(const std::string& json, const std::string& name) {
    std::string key = "\"" + name + "\"";
    // The key is searched anywhere, nested members included, and the first occurrence followed by
    // a colon wins; a string value that merely equals the name has no colon after it and is passed
    // over.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        size_t colon = at + key.size();
        while (colon < json.size() && isspace(static_cast<unsigned char>(json[colon]))) ++colon;
        if (colon >= json.size() || json[colon] != ':') continue;
        size_t start = colon + 1;
        while (start < json.size() && isspace(static_cast<unsigned char>(json[start]))) ++start;
        // Returns the raw JSON text of the value, quotes and brackets included.
        return json.substr(start, skip_value(json, start) - start);
    }
    return "";
}

std::string json_text(const std::string& value) {
    // Anything that does not start with a quote, such as null, 42 or an object, is returned as it
    // is.
    if (value.size() < 2 || value[0] != '"') return value;
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        char c = value[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        char e = value[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u':
            // Reads the four hex digits after the u and skips them: 00e9 appends C3 A9.
            append_utf8(out, unsigned(strtoul(value.substr(i + 1, 4).c_str(), nullptr, 16)));
            i += 4;
            break;
        // Escapes not listed, such as an escaped quote, backslash or slash, give the escaped
        // character itself.
        default: out += e;
        }
    }
    return out;
}

// ---- The driver and its session ------------------------------------------------------------

bool browser_start(Browser& browser, int width, int height,
                   const std::vector<std::string>& extra_args, int timeout_ms) {
    // The profile folder is made first so every later failure can leave cleanup to browser_stop,
    // which removes it.
    char folder[] = "/tmp/es-browser-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    browser.user_data_dir = folder;
    browser.driver_port = free_port();
    browser.driver_pid = spawn({CHROMEDRIVER, "--port=" + std::to_string(browser.driver_port)});
    if (browser.driver_pid == 0) {
        browser.error = "chromedriver did not start";
        browser_stop(browser);
        return false;
    }
    // Polls /status every 50 ms, each request allowed 1000 ms, until the driver answers or
    // timeout_ms passes.
    bool ready = wait_until(
        [&] { return !http_request(browser, "GET", "/status", "", 1000).empty(); }, timeout_ms, 50);
    if (!ready) {
        browser.error = "chromedriver does not answer";
        browser_stop(browser);
        return false;
    }
    std::string args;
    // Each flag is quoted and followed by a comma; the profile and window size come last, so the
    // list never ends in a comma.
    for (const char* flag : CHROMIUM_FLAGS) args += json_quote(flag) + ",";
    for (const std::string& flag : extra_args) args += json_quote(flag) + ",";
    args += json_quote("--user-data-dir=" + browser.user_data_dir) + "," +
            json_quote("--window-size=" + std::to_string(width) + "," + std::to_string(height));
    // loggingPrefs asks for the browser's console log, which browser_console_problems reads later.
    std::string capabilities = "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\","
                               "\"goog:loggingPrefs\":{\"browser\":\"ALL\"},"
                               "\"goog:chromeOptions\":{\"binary\":" +
                               json_quote(CHROMIUM) + ",\"args\":[" + args + "]}}}}";
    std::string answer = http_request(browser, "POST", "/session", capabilities, timeout_ms);
    std::string value = json_member(answer, "value");
    // The id sits in value.sessionId; an empty id means no session, whatever else the answer said.
    browser.session = json_text(json_member(value, "sessionId"));
    if (browser.session.empty()) {
        browser.error = "no session: " + answer.substr(0, 2000);
        browser_stop(browser);
        return false;
    }
    return true;
}

void browser_stop(Browser& browser) {
    // Ending the session goes through the driver, so it must come before the driver is stopped.
    if (!browser.session.empty())
        http_request(browser, "DELETE", "/session/" + browser.session, "", 10000);
    browser.session.clear();
    if (browser.driver_pid != 0) {
        int status = 0;
        kill(browser.driver_pid, SIGTERM);
        // Up to STOP_GRACE_MS of polling every 10 ms, then SIGKILL and a blocking wait, as
        // page_stop does.
        if (!wait_until([&] { return waitpid(browser.driver_pid, &status, WNOHANG) != 0; },
                        STOP_GRACE_MS, 10)) {
            kill(browser.driver_pid, SIGKILL);
            waitpid(browser.driver_pid, &status, 0);
        }
        browser.driver_pid = 0;
    }
    if (!browser.user_data_dir.empty()) {
        std::error_code ignored;
        // Errors are ignored so cleanup never throws; the fields are cleared so a second call does
        // nothing.
        std::filesystem::remove_all(browser.user_data_dir, ignored);
        browser.user_data_dir.clear();
    }
}

std::string browser_command(Browser& browser, const std::string& method, const std::string& path,
                            const std::string& body) {
    if (browser.session.empty()) {
        browser.error = "no session";
        return "";
    }
    std::string answer = http_request(browser, method, "/session/" + browser.session + path,
                                      method == "GET" || method == "DELETE" ? "" : body);
    return answer_value(browser, answer);
}

bool browser_navigate(Browser& browser, const std::string& url) {
    return !browser_command(browser, "POST", "/url", "{\"url\":" + json_quote(url) + "}").empty();
}

std::string browser_script(Browser& browser, const std::string& script) {
    return browser_command(browser, "POST", "/execute/sync",
                           "{\"script\":" + json_quote(script) + ",\"args\":[]}");
}

bool browser_cdp(Browser& browser, const std::string& command, const std::string& params) {
    return !browser_cdp_result(browser, command, params).empty();
}

std::string browser_cdp_result(Browser& browser, const std::string& command,
                               const std::string& params) {
    return browser_command(browser, "POST", "/goog/cdp/execute",
                           "{\"cmd\":" + json_quote(command) + ",\"params\":" + params + "}");
}

std::vector<std::string> browser_console_problems(Browser& browser) {
    std::vector<std::string> problems;
    std::string entries = browser_command(browser, "POST", "/se/log", "{\"type\":\"browser\"}");
    // Each entry an object with its level and message; the messages' own braces are in strings.
    for (size_t at = entries.find('{'); at != std::string::npos;
         at = entries.find('{', skip_value(entries, at))) {
        std::string entry = entries.substr(at, skip_value(entries, at) - at);
        std::string level = json_text(json_member(entry, "level"));
        // Only the WARNING and SEVERE levels are kept.
        if (level == "WARNING" || level == "SEVERE")
            problems.push_back(level + ": " + json_text(json_member(entry, "message")));
    }
    return problems;
}

// ---- Keys ------------------------------------------------------------------------------------

std::string wd_function_key(int n) {
    char value[8];
    // F1 gives a backslash, u and E031, and F12 gives E03C after the u; the buffer holds those six
    // characters and the terminator.
    snprintf(value, sizeof value, "\\uE%03X", 0x031 + n - 1);
    return value;
}

// A key value as JSON: a wd_key value is already escaped, a character is quoted.
static std::string key_json(const std::string& key) {
    // A six-character backslash-u value is only wrapped in quotes so JSON decodes it to the key's
    // code point; json_quote would escape the backslash and send the six characters as text.
    if (key.size() == 6 && key[0] == '\\' && key[1] == 'u') return "\"" + key + "\"";
    return json_quote(key);
}

bool browser_keys(Browser& browser, const std::vector<KeyAction>& actions) {
    std::string list;
    for (const KeyAction& a : actions) {
        if (!list.empty()) list += ",";
        // A pause only waits, for pause_ms.
        if (a.kind == KeyAction::PAUSE)
            list += "{\"type\":\"pause\",\"duration\":" + std::to_string(a.pause_ms) + "}";
        else
            list += std::string("{\"type\":\"") +
                    (a.kind == KeyAction::DOWN ? "keyDown" : "keyUp") +
                    "\",\"value\":" + key_json(a.key) + "}";
    }
    std::string body =
        "{\"actions\":[{\"type\":\"key\",\"id\":\"keyboard\",\"actions\":[" + list + "]}]}";
    bool ok = !browser_command(browser, "POST", "/actions", body).empty();
    // Releasing the actions lets keys still held go up; its result does not change ok.
    browser_command(browser, "DELETE", "/actions");
    return ok;
}

bool browser_key(Browser& browser, const std::string& key,
                 const std::vector<std::string>& modifiers) {
    std::vector<KeyAction> actions;
    // Key a with Shift gives Shift down, a down, a up, Shift up.
    for (const std::string& m : modifiers) actions.push_back({KeyAction::DOWN, m});
    actions.push_back({KeyAction::DOWN, key});
    actions.push_back({KeyAction::UP, key});
    for (const std::string& m : modifiers) actions.push_back({KeyAction::UP, m});
    return browser_keys(browser, actions);
}

bool browser_type(Browser& browser, const std::string& text) {
    std::vector<KeyAction> actions;
    for (char c : text) {
        // Each byte of text is its own key, and a newline is sent as Return.
        std::string key = c == '\n' ? wd_key::Return : std::string(1, c);
        actions.push_back({KeyAction::DOWN, key});
        actions.push_back({KeyAction::UP, key});
    }
    return browser_keys(browser, actions);
}

bool browser_tap(Browser& browser, int x, int y, bool touch) {
    // A pointer of touch or mouse kind moves at once to (x, y), then presses and releases button
    // 0.
    std::string body =
        std::string("{\"actions\":[{\"type\":\"pointer\",\"id\":\"") +
        (touch ? "finger" : "mouse") + "\",\"parameters\":{\"pointerType\":\"" +
        (touch ? "touch" : "mouse") +
        "\"},\"actions\":[{\"type\":\"pointerMove\",\"duration\":0,\"x\":" + std::to_string(x) +
        ",\"y\":" + std::to_string(y) +
        "},{\"type\":\"pointerDown\",\"button\":0},"
        "{\"type\":\"pointerUp\",\"button\":0}]}]}";
    bool ok = !browser_command(browser, "POST", "/actions", body).empty();
    // As in browser_keys, input is released afterwards and only the perform decides the result.
    browser_command(browser, "DELETE", "/actions");
    return ok;
}
