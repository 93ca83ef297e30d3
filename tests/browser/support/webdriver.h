// A small WebDriver client of the tests' own: Debian's headless Chromium driven through its
// chromedriver, over HTTP/1.1 on a loopback socket, with the few calls the browser tests need.
// Requests are JSON built by hand; of the answers only the values the calls need are read
// (json_value_of). Every wait is bounded; whatever was started is stopped and reaped.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// ---- JSON, by hand ---------------------------------------------------------------------------

// `text` as a JSON string, quotes included.
std::string json_quote(const std::string& text);

// The value of the first member named `name` anywhere in `json`, as JSON text (a string with its
// quotes); empty when there is none.
std::string json_member(const std::string& json, const std::string& name);

// A JSON string's text (escapes decoded); a value of another kind as it stands.
std::string json_text(const std::string& value);

// ---- The driver and its session ------------------------------------------------------------

struct Browser {
    pid_t driver_pid = 0; // chromedriver
    int driver_port = 0;
    std::string session;       // the session's id; empty when none
    std::string user_data_dir; // a new empty profile folder, removed at the end
    std::string error;         // what went wrong last
};

// Starts chromedriver on a free loopback port and a headless Chromium session through it, with a
// window of width by height CSS pixels. `extra_args` go to Chromium beside the flags every run
// needs. False, with nothing left running, when either does not start within timeout_ms.
bool browser_start(Browser& browser, int width = 1400, int height = 900,
                   const std::vector<std::string>& extra_args = {}, int timeout_ms = 30000);

// Ends the session and stops the driver (which stops Chromium), and removes the profile folder.
void browser_stop(Browser& browser);

// One command of the session: `method` ("GET", "POST", "DELETE") on /session/<id>`path` with the
// JSON `body`. Returns the answer's "value" as JSON text; sets `error` and returns "" on failure.
std::string browser_command(Browser& browser, const std::string& method, const std::string& path,
                            const std::string& body = "{}");

bool browser_navigate(Browser& browser, const std::string& url);

// Runs `script` (a function body; `return` gives the result) in the page; the result as JSON
// text, or "" on failure.
std::string browser_script(Browser& browser, const std::string& script);

// A command of the browser's own protocol (Emulation.setDeviceMetricsOverride, Input.insertText...)
// with its parameters as a JSON object; false on failure.
bool browser_cdp(Browser& browser, const std::string& command, const std::string& params);
// The same command's result as JSON text, or "" on failure.
std::string browser_cdp_result(Browser& browser, const std::string& command,
                               const std::string& params);

// The warnings and errors the page's console took since the last call (or the start), each as
// "LEVEL: message": the browser log, which the session keeps (goog:loggingPrefs).
std::vector<std::string> browser_console_problems(Browser& browser);

// ---- Keys ------------------------------------------------------------------------------------

// WebDriver's key values for the keys that are not characters (the WebDriver standard's table).
namespace wd_key {
inline constexpr const char* Backspace = "\\uE003";
inline constexpr const char* Tab = "\\uE004";
inline constexpr const char* Return = "\\uE006";
inline constexpr const char* KeypadEnter = "\\uE007";
inline constexpr const char* Shift = "\\uE008";
inline constexpr const char* Control = "\\uE009";
inline constexpr const char* Alt = "\\uE00A";
inline constexpr const char* Pause = "\\uE00B";
inline constexpr const char* Escape = "\\uE00C";
inline constexpr const char* PageUp = "\\uE00E";
inline constexpr const char* PageDown = "\\uE00F";
inline constexpr const char* End = "\\uE010";
inline constexpr const char* Home = "\\uE011";
inline constexpr const char* Left = "\\uE012";
inline constexpr const char* Up = "\\uE013";
inline constexpr const char* Right = "\\uE014";
inline constexpr const char* Down = "\\uE015";
inline constexpr const char* Insert = "\\uE016";
inline constexpr const char* Delete = "\\uE017";
inline constexpr const char* KeypadHome = "\\uE057";
} // namespace wd_key

// The value of function key F`n` (1 to 12).
std::string wd_function_key(int n);

// One key action: a press or a release of `key` (a character, or a wd_key value), or a pause.
struct KeyAction {
    enum Kind { DOWN, UP, PAUSE } kind;
    std::string key;
    int pause_ms = 0;
};

// Performs the actions in order, as one input source, then releases whatever is still down.
bool browser_keys(Browser& browser, const std::vector<KeyAction>& actions);

// Presses and releases `key` with the modifiers (wd_key values) held around it: pressed in order
// before it, released in the same order after it, as the window tests' XTest keys are.
bool browser_key(Browser& browser, const std::string& key,
                 const std::vector<std::string>& modifiers = {});

// Types text: each character pressed and released ('\n' as Return).
bool browser_type(Browser& browser, const std::string& text);

// Taps (touch) or clicks (mouse) the page at (x, y) CSS pixels of the viewport.
bool browser_tap(Browser& browser, int x, int y, bool touch);
