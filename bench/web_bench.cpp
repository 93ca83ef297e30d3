// The game's page in Debian's headless Chromium (with its software GL, SwiftShader), driven as
// the browser tests drive it, beside the game in a real window on a private Xvfb, in one run:
// - the page folder's size, each file gzipped (gzip -9) as a web host would send it;
// - the time from the navigation to the first picture (the page's own performance mark, taken
//   when it first shows a frame; the picture is then read back as the introduction), median and
//   range of N loads, each in a new browser;
// - the processor time of all the browser's processes (the browser, its renderer, GPU and utility
//   processes, from each thread's schedstat in /proc, in % of one core) at the command prompt with
//   the countdown running and on a waiting screen (the help screen), for the 2D canvas and for
//   WebGL2, the median of three windows of S seconds; and the same screens of the game in its
//   window (the whole process), so that a loaded machine shows at least the ratios.
// - the picture's share of the largest 16:10 box of the visible part of the page, its scale and
//   whether it is crisp (one canvas pixel a device pixel) or shrunk, on a desktop tab and on a
//   phone upright and sideways (emulated: size, density, touch);
//   The median window is also split by the kind of process (the browser, its renderer, which runs
//   the page and the game's threads, the GPU process, which composites the page, and the rest).
// Targets: at most 150 KB gzipped; the first picture within 1 s; the prompt at most 5 % of a
// core; the waiting screen at most 1 %.
// Usage: web_bench [--seconds=S] [--runs=N] [--page=FOLDER] [--quick]
//   S seconds a window, 10 by default; N loads, 7; FOLDER the page folder, the web build's;
//   --quick measures the 2D canvas's processor time alone, for trying a change.
#include "bench/game_in_window.h"
#include "game/texts.h"
#include "tests/browser/support/page.h"
#include "tests/browser/support/webdriver.h"
#include "tests/window/support/process_stats.h"
#include "tests/window/support/wait.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double SIZE_TARGET_KB = 150;
constexpr double FIRST_PICTURE_TARGET_MS = 1000;
constexpr double PROMPT_TARGET_PERCENT = 5;
constexpr double WAITING_TARGET_PERCENT = 1;
constexpr int PAGE_START_MS = 30000;

using Clock = std::chrono::steady_clock;

struct Options {
    int measure_ms = 10000;
    int runs = 7;
    std::string page = WEB_PAGE_PATH;
    bool quick = false; // the 2D page's processor time alone, for trying a change
};
Options options;

void parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--seconds=", 10) == 0)
            options.measure_ms = int(atof(argv[i] + 10) * 1000);
        else if (strncmp(argv[i], "--runs=", 7) == 0)
            options.runs = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--page=", 7) == 0)
            options.page = argv[i] + 7;
        else if (strcmp(argv[i], "--quick") == 0)
            options.quick = true;
        else {
            fprintf(stderr, "usage: %s [--seconds=S] [--runs=N] [--page=FOLDER] [--quick]\n",
                    argv[0]);
            exit(2);
        }
    }
    options.measure_ms = std::max(options.measure_ms, 100);
    options.runs = std::max(options.runs, 1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- The page's size -------------------------------------------------------------------------

long long gzipped_bytes(const std::string& path) {
    std::string command = "gzip -9 -c '" + path + "' | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    long long bytes = -1;
    if (fscanf(pipe, "%lld", &bytes) != 1) bytes = -1;
    pclose(pipe);
    return bytes;
}

void size_figures() {
    long long total = 0, plain = 0;
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(options.page)) {
        long long gz = gzipped_bytes(entry.path());
        long long raw = (long long)entry.file_size();
        total += gz;
        plain += raw;
        char line[256];
        snprintf(line, sizeof line, "    %-28s %8.1f KB, gzipped %7.1f KB",
                 entry.path().filename().c_str(), raw / 1000.0, gz / 1000.0);
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    printf("The page folder (%s): %.1f KB, gzipped %.1f KB (target at most %.0f KB%s)\n",
           options.page.c_str(), plain / 1000.0, total / 1000.0, SIZE_TARGET_KB,
           total / 1000.0 <= SIZE_TARGET_KB ? "" : ", MISSED");
    for (const std::string& line : lines) printf("%s\n", line.c_str());
    fflush(stdout);
}

// ---- The page in the browser -----------------------------------------------------------------

struct PageRun {
    PageServer server;
    Browser browser;
    TextScreen screen{};
};

// The page's server and browser, stopped when the benchmark gives up.
PageRun* current_run = nullptr;

[[noreturn]] void give_up(const std::string& what) {
    fprintf(stderr, "web_bench: %s\n", what.c_str());
    if (current_run != nullptr) {
        browser_stop(current_run->browser);
        page_stop(current_run->server);
    }
    exit(1);
}

void end_page(PageRun& run) {
    browser_stop(run.browser);
}

// Opens the page at `query` in a new browser and waits for the introduction.
void open_page(PageRun& run, const std::string& query) {
    if (!browser_start(run.browser)) give_up("no browser: " + run.browser.error);
    if (!browser_navigate(run.browser, run.server.address + query))
        give_up("no page: " + run.browser.error);
    if (!page_screen_wait(run.browser, run.screen, introduction_shows, PAGE_START_MS))
        give_up("the page shows no introduction");
}

void await_page(PageRun& run, const std::function<bool(const TextScreen&)>& ready,
                const char* what) {
    if (!page_screen_wait(run.browser, run.screen, ready, REACT_MS))
        give_up(std::string("timed out waiting for ") + what);
}

void first_picture_figures(PageRun& run) {
    std::vector<double> times;
    for (int i = 0; i < options.runs; ++i) {
        open_page(run, "");
        std::string mark = json_text(
            browser_script(run.browser, "var m = performance.getEntriesByName('first-picture');"
                                        "return m.length ? String(m[0].startTime) : '';"));
        if (mark.empty()) give_up("the page marked no first picture");
        times.push_back(atof(mark.c_str()));
        end_page(run);
    }
    double m = median(times);
    printf("From the navigation to the first picture, median of %d loads: %.0f ms (target within "
           "%.0f ms%s; fastest %.0f ms, slowest %.0f ms)\n",
           options.runs, m, FIRST_PICTURE_TARGET_MS, m <= FIRST_PICTURE_TARGET_MS ? "" : ", MISSED",
           *std::min_element(times.begin(), times.end()),
           *std::max_element(times.begin(), times.end()));
    fflush(stdout);
}

// The processes descended from `root` (the driver: the browser and every process it started).
std::vector<pid_t> descendants(pid_t root) {
    std::map<pid_t, pid_t> parent;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return {};
    while (dirent* entry = readdir(dir)) {
        pid_t pid = atoi(entry->d_name);
        if (pid <= 0) continue;
        std::string stat = proc_first_line("/proc/" + std::to_string(pid) + "/stat");
        size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos || end_of_name + 4 > stat.size()) continue;
        parent[pid] = atoi(stat.c_str() + end_of_name + 4);
    }
    closedir(dir);
    std::vector<pid_t> found;
    for (const auto& [pid, up] : parent) {
        for (pid_t p = up; p > 1; p = parent.count(p) ? parent[p] : 0)
            if (p == root) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

std::map<pid_t, long long> browser_cpu(pid_t driver) {
    std::map<pid_t, long long> use;
    for (pid_t pid : descendants(driver))
        if (long long ns = proc_cpu_ns(pid); ns >= 0) use[pid] = ns;
    return use;
}

// The kind of a browser process, from its --type= argument: the browser itself has none.
enum ProcessKind { BROWSER_PROCESS, RENDERER_PROCESS, GPU_PROCESS, OTHER_PROCESS, PROCESS_KINDS };
const char* const ProcessKindNames[PROCESS_KINDS] = {"browser", "renderer", "GPU", "other"};

ProcessKind process_kind(pid_t pid) {
    FILE* file = fopen(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), "rb");
    if (file == nullptr) return OTHER_PROCESS;
    std::string line;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) line.append(chunk, n);
    fclose(file);
    if (line.find("chromedriver") != std::string::npos) return OTHER_PROCESS;
    if (line.find("--type=renderer") != std::string::npos) return RENDERER_PROCESS;
    if (line.find("--type=gpu-process") != std::string::npos) return GPU_PROCESS;
    if (line.find("--type=") != std::string::npos) return OTHER_PROCESS;
    return BROWSER_PROCESS;
}

// One window's figures: all the browser's processes together and by kind, % of one core.
struct BrowserCpuWindow {
    double percent;
    double by_kind[PROCESS_KINDS];
};

BrowserCpuWindow browser_window(pid_t driver, int ms) {
    std::map<pid_t, long long> before = browser_cpu(driver);
    Clock::time_point start = Clock::now();
    sleep_ms(ms);
    std::map<pid_t, long long> after = browser_cpu(driver);
    double elapsed_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    long long total = 0, by_kind[PROCESS_KINDS] = {};
    for (const auto& [pid, used] : after) {
        long long ns = used - (before.count(pid) ? before[pid] : 0);
        total += ns;
        by_kind[process_kind(pid)] += ns;
    }
    BrowserCpuWindow window{proc_percent(total, elapsed_ms), {}};
    for (int k = 0; k < PROCESS_KINDS; ++k)
        window.by_kind[k] = proc_percent(by_kind[k], elapsed_ms);
    return window;
}

// WINDOWS windows after a moment to settle; the median, the spread, and the median window's
// share of each kind of process.
double browser_median(pid_t driver, std::string& spread) {
    sleep_ms(SETTLE_MS);
    std::vector<BrowserCpuWindow> windows;
    for (int i = 0; i < WINDOWS; ++i) windows.push_back(browser_window(driver, options.measure_ms));
    std::sort(
        windows.begin(), windows.end(),
        [](const BrowserCpuWindow& a, const BrowserCpuWindow& b) { return a.percent < b.percent; });
    spread.clear();
    for (const BrowserCpuWindow& w : windows)
        spread += (spread.empty() ? "" : ", ") + std::to_string(w.percent).substr(0, 5);
    const BrowserCpuWindow& middle = windows[windows.size() / 2];
    spread += "; ";
    for (int k = 0; k < PROCESS_KINDS; ++k)
        spread += std::string(k ? ", " : "") + ProcessKindNames[k] + " " +
                  std::to_string(middle.by_kind[k]).substr(0, 4);
    return middle.percent;
}

struct ScreenFigures {
    double prompt;
    double waiting;
};

ScreenFigures page_cpu(PageRun& run, const std::string& presenter) {
    open_page(run, "?present=" + presenter);
    std::string used = json_text(browser_script(run.browser, "return Module.presenter;"));
    if (used != presenter) give_up("the page presents with " + used + ", not " + presenter);
    ScreenFigures figures{};
    std::string spread;
    if (!browser_key(run.browser, " ")) give_up("no key");
    await_page(run, countdown_shows, "the first prompt");
    figures.prompt = browser_median(run.browser.driver_pid, spread);
    printf("  %-6s at the prompt:      %6.2f %% (windows %s)\n", presenter.c_str(), figures.prompt,
           spread.c_str());
    if (!browser_type(run.browser, "help\n")) give_up("could not type help");
    await_page(
        run, [](const TextScreen& s) { return row_text(s, 1) == HelpText.lines[0]; }, "help");
    figures.waiting = browser_median(run.browser.driver_pid, spread);
    printf("  %-6s on the help screen: %6.2f %% (windows %s)\n", presenter.c_str(), figures.waiting,
           spread.c_str());
    fflush(stdout);
    end_page(run);
    return figures;
}

// ---- The game in its window --------------------------------------------------------------------

ScreenFigures window_cpu() {
    Game game;
    if (!xserver_start(game.server)) give_up("no Xvfb");
    game.display = xclient_open(game.server);
    if (game.display == nullptr) fail(game, "no connection to Xvfb");
    launch(game, EMPTY_STREETS_PATH);
    if (!find_window(game, START_MS)) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    ScreenFigures figures{};
    press(game);
    await(game, countdown_shows, "the first prompt");
    std::vector<CpuWindow> windows = measure_windows(game, options.measure_ms);
    figures.prompt = windows[windows.size() / 2].percent;
    printf("  window at the prompt:      %6.2f %%\n", figures.prompt);
    print_windows(windows);
    command(game, "help");
    await(
        game, [](const TextScreen& s) { return row_text(s, 1) == HelpText.lines[0]; }, "help");
    windows = measure_windows(game, options.measure_ms);
    figures.waiting = windows[windows.size() / 2].percent;
    printf("  window on the help screen: %6.2f %%\n", figures.waiting);
    print_windows(windows);
    fflush(stdout);
    stop(game);
    XCloseDisplay(game.display);
    xserver_stop(game.server);
    return figures;
}

// The picture on each screen: its share of the largest 16:10 box that fits the visible part.
void screen_figures(PageRun& run) {
    struct Screen {
        const char* name;
        int width, height;
        double ratio;
        bool phone;
    };
    const Screen screens[] = {
        {"desktop tab 1280x657, density 1", 1280, 657, 1, false},
        {"phone upright 390x844, density 3", 390, 844, 3, true},
        {"phone sideways 844x390, density 3", 844, 390, 3, true},
    };
    printf("The picture's share of the largest 16:10 box of the visible page:\n");
    for (const Screen& s : screens) {
        if (!browser_start(run.browser)) give_up("no browser: " + run.browser.error);
        char metrics[200];
        snprintf(metrics, sizeof metrics,
                 "{\"width\":%d,\"height\":%d,\"deviceScaleFactor\":%g,\"mobile\":%s}", s.width,
                 s.height, s.ratio, s.phone ? "true" : "false");
        if (!browser_cdp(run.browser, "Emulation.setDeviceMetricsOverride", metrics) ||
            (s.phone && !browser_cdp(run.browser, "Emulation.setTouchEmulationEnabled",
                                     "{\"enabled\":true,\"maxTouchPoints\":5}")))
            give_up("no emulation: " + run.browser.error);
        if (!browser_navigate(run.browser, run.server.address))
            give_up("no page: " + run.browser.error);
        if (!page_screen_wait(run.browser, run.screen, introduction_shows, PAGE_START_MS))
            give_up("the page shows no introduction");
        std::string text = json_text(browser_script(
            run.browser, "var c = document.getElementById('screen'), r = c.getBoundingClientRect();"
                         "var v = visualViewport, box = Math.min(v.width, v.height * 1.6);"
                         "return [r.width / box * 100, r.width, r.height, c.width / 640,"
                         "r.width * devicePixelRatio < c.width ? 'shrunk' : 'crisp'].join(' ');"));
        double share = 0, width = 0, height = 0;
        int scale = 0;
        char how[16] = "";
        sscanf(text.c_str(), "%lf %lf %lf %d %15s", &share, &width, &height, &scale, how);
        printf("  %-36s %5.1f %% (%.0fx%.0f CSS pixels, scale %d, %s)\n", s.name, share, width,
               height, scale, how);
        end_page(run);
    }
    fflush(stdout);
}

const char* verdict(double value, double target) {
    return value <= target ? "" : ", MISSED";
}

} // namespace

int main(int argc, char** argv) {
    parse_options(argc, argv);
    if (!std::filesystem::exists(options.page + "/index.html"))
        give_up("no page in " + options.page + ": build it with tools/web.sh, or give --page");
    PageRun run;
    current_run = &run;
    if (!page_serve(run.server, SERVE_WEB_PATH, options.page, true)) give_up("no page server");
    if (options.quick) {
        page_cpu(run, "2d");
        page_stop(run.server);
        return 0;
    }
    size_figures();
    first_picture_figures(run);
    screen_figures(run);
    printf("CPU of all the browser's processes, in %% of one core, median of %d windows of "
           "%.1f s:\n",
           WINDOWS, options.measure_ms / 1000.0);
    ScreenFigures canvas = page_cpu(run, "2d");
    ScreenFigures webgl = page_cpu(run, "webgl");
    page_stop(run.server);
    printf("The game in its window (the whole process) on the same screens:\n");
    ScreenFigures window = window_cpu();
    printf("Summary, %% of one core:        prompt   help screen\n");
    printf("  page, 2D canvas             %6.2f   %6.2f\n", canvas.prompt, canvas.waiting);
    printf("  page, WebGL2                %6.2f   %6.2f\n", webgl.prompt, webgl.waiting);
    printf("  window (X11)                %6.2f   %6.2f\n", window.prompt, window.waiting);
    printf("  the cheaper way: %s; targets: prompt at most %.0f %% (2D %s%s), waiting at most "
           "%.0f %% (2D %s%s); page/window at the prompt %.1f, on the help screen %.1f\n",
           canvas.prompt <= webgl.prompt ? "2D canvas" : "WebGL2", PROMPT_TARGET_PERCENT,
           std::to_string(canvas.prompt).substr(0, 5).c_str(),
           verdict(canvas.prompt, PROMPT_TARGET_PERCENT), WAITING_TARGET_PERCENT,
           std::to_string(canvas.waiting).substr(0, 5).c_str(),
           verdict(canvas.waiting, WAITING_TARGET_PERCENT),
           canvas.prompt / std::max(window.prompt, 0.01),
           canvas.waiting / std::max(window.waiting, 0.01));
    return 0;
}
