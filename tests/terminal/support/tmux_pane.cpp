/*
 * Drives a private tmux server through its command-line client, each call a child process that
 * runs `tmux -S socket`, so every command reaches only this pane's server and its standard output
 * comes back through a pipe. tmux_start writes a configuration and starts a detached session whose
 * shell is bash under timeout, then polls captures until the prompt shows. tmux_run types a
 * command line whose wrapper records the terminal's modes and the exit code in files of the pane's
 * folder, which tmux_file and tmux_exit_code read. Styled captures go through a small SGR
 * interpreter (apply_sgr on a Style), which tmux_screen turns into cells of glyph codes and text
 * colours and which tmux_text_reversed and tmux_colour_sequence also use. tmux_stop comes last and
 * clears the folder, so a second call does nothing.
 */
#include "tests/terminal/support/tmux_pane.h"

#include "display/cell_text.h"
#include "screen/palette.h"
#include "tests/support/child_process.h"
#include "tests/window/support/wait.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

// How long the shell in the pane lives at most, so that a server left behind by a test that was
// killed ends on its own: the session ends with its shell, and the server with its last session.
constexpr int SHELL_LIFE_SECONDS = 900;
// COMMAND_MS bounds each run of tmux or rm; PROMPT_MS bounds the wait for the shell's first
// prompt.
constexpr int COMMAND_MS = 10000;
constexpr int PROMPT_MS = 10000;

// Runs tmux on the pane's server with `arguments`; its standard output, or nothing when it failed.
bool run_tmux(const TmuxPane& pane, const std::vector<std::string>& arguments,
              std::string* output = nullptr) {
    // The pipe is made before run_child so that the child has both ends; it keeps only the write
    // end, as its standard output.
    int out_pipe[2];
    if (pipe(out_pipe) != 0) return false;
    std::vector<std::string> argv = {"tmux", "-S", pane.socket};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildResult child = run_child(
        [&] {
            close(out_pipe[0]);
            dup2(out_pipe[1], STDOUT_FILENO);
            close(out_pipe[1]);
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp("tmux", args.data());
            // Reached only when execvp fails; the code 127 is not 0, so run_tmux returns false.
            _exit(127);
        },
        COMMAND_MS);
    // The parent's write end is closed before reading; with it open the pipe would still have a
    // writer and read would never see the end.
    close(out_pipe[1]);
    std::string text;
    char buffer[8192];
    ssize_t n;
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(out_pipe[0]);
    if (output != nullptr) *output = text;
    // `output` is filled even when tmux failed; the result is true only for a normal exit with
    // code 0, not for a timeout or a signal.
    return child.exited && child.exit_code == 0;
}

// A file that cannot be opened reads as the empty string; only one trailing new line is removed.
std::string file_text(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// --- Reading a styled capture ---------------------------------------------------------------

// The colours of the default palette, as the front end shows them in 256 colours.
constexpr int NEAREST_OF_256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                    240, 63, 83, 87, 203, 207, 227, 231};
// Kept apart from -1, which stands for the terminal's default colour.
constexpr int NO_COLOUR = -2;

// The ANSI order differs from the text colours' in red and blue: the same swap turns either into
// the other.
int swap_red_blue(int colour) {
    // Bits 0 and 2 trade places while the bright bit 8 and the green bit 1 stay: 1 becomes 4, 4
    // becomes 1, 6 becomes 3, 9 becomes 12.
    return (colour & 8) | (colour & 1) << 2 | (colour & 2) | (colour & 4) >> 2;
}

// Below 16 the index is an ANSI colour. From 16 up, only the exact entries of NEAREST_OF_256 map
// back, to their position (34 gives 2); any other index is NO_COLOUR.
int of_256(int n) {
    if (n < 16) return swap_red_blue(n);
    for (int i = 0; i < 16; ++i)
        if (NEAREST_OF_256[i] == n) return i;
    return NO_COLOUR;
}

int of_rgb(int r, int g, int b) {
    // The static's initialiser loads the palette on the first call only.
    static bool loaded = (palette_load(), true);
    (void)loaded;
    // Only an exact match of the low 24 bits of a DefaultPalette entry gives a text colour.
    uint32_t rgb = uint32_t(r << 16 | g << 8 | b);
    for (int i = 0; i < 16; ++i)
        if ((DefaultPalette[i] & 0xFFFFFF) == rgb) return i;
    return NO_COLOUR;
}

// The code of the glyph a character stands for; the lowest code where several share it, and 32
// for the blank.
uint8_t glyph_code(uint32_t character) {
    // Filled from code 255 down to 0, so where several codes share a character the later, lower
    // code overwrites. The blank is then forced to 32; an unknown character gives 0.
    static const std::map<uint32_t, uint8_t> codes = [] {
        std::map<uint32_t, uint8_t> map;
        for (int code = 255; code >= 0; --code)
            map[cell_text_character(uint8_t(code))] = uint8_t(code);
        map[' '] = ' ';
        return map;
    }();
    auto found = codes.find(character);
    return found == codes.end() ? 0 : found->second;
}

// fg and bg are -1 for the default colour, otherwise a text colour 0 to 15 or NO_COLOUR.
struct Style {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
};

// Applies the parameters of one SGR sequence.
void apply_sgr(Style& style, const std::vector<int>& p) {
    // An empty list ("\x1b[m") resets the style, as 0 does.
    if (p.empty()) style = Style{};
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0)
            style = Style{};
        else if (v == 1)
            style.bold = true;
        else if (v == 22)
            style.bold = false;
        else if (v == 7)
            style.reverse = true;
        else if (v == 27)
            style.reverse = false;
        else if (v >= 30 && v <= 37)
            style.fg = swap_red_blue(v - 30);
        else if (v >= 90 && v <= 97)
            style.fg = swap_red_blue(v - 90) | 8;
        else if (v >= 40 && v <= 47)
            style.bg = swap_red_blue(v - 40);
        else if (v >= 100 && v <= 107)
            style.bg = swap_red_blue(v - 100) | 8;
        else if (v == 39)
            style.fg = -1;
        else if (v == 49)
            style.bg = -1;
        else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            // 38;5;n and 38;2;r;g;b skip the parameters they consume. A 38 or 48 with another
            // form, or with too few parameters, sets NO_COLOUR and skips nothing.
            int colour = NO_COLOUR;
            if (p[i + 1] == 5 && i + 2 < p.size()) {
                colour = of_256(p[i + 2]);
                i += 2;
            } else if (p[i + 1] == 2 && i + 4 < p.size()) {
                colour = of_rgb(p[i + 2], p[i + 3], p[i + 4]);
                i += 4;
            }
            (v == 38 ? style.fg : style.bg) = colour;
        }
    }
}

// The parameters of the SGR sequence whose parameters start at `at` and end before `end`, with
// colons taken as semicolons.
std::vector<int> sgr_parameters(const std::string& text, size_t at, size_t end) {
    // Colons become semicolons, so "38:5:34" reads as "38;5;34"; an empty field reads as 0.
    std::vector<int> parameters;
    std::string list = text.substr(at, end - at);
    for (char& p : list)
        if (p == ':') p = ';';
    std::stringstream split(list);
    for (std::string p; std::getline(split, p, ';');) parameters.push_back(atoi(p.c_str()));
    return parameters;
}

// Where the control sequence that starts at `at` ("\x1b[") ends: its final byte, or npos.
size_t csi_end(const std::string& text, size_t at) {
    // A control sequence's final byte lies between '@' and '~'; the search starts after "\x1b[".
    return text.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
                              at + 2);
}

ScreenCell cell_of(const Style& style, uint32_t character) {
    int fg = style.fg, bg = style.bg;
    // Bold brightens only the eight low colours (1 becomes 9), and it does so before reverse swaps
    // the two colours.
    if (style.bold && fg >= 0 && fg < 8) fg |= 8; // bright as bold, with eight colours
    if (style.reverse) std::swap(fg, bg);
    return {glyph_code(character), fg, bg};
}

} // namespace

bool tmux_start(TmuxPane& pane, int columns, int rows, const std::string& term,
                const std::vector<std::string>& environment) {
    // mkdtemp replaces the X's in place, so `folder` then holds the folder's real name.
    char folder[] = "/tmp/es-terminal-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    pane = TmuxPane{folder, std::string(folder) + "/socket", columns, rows};
    // No status line, so the pane has every row; no escape delay, so a lone Escape is passed on at
    // once; no history, so a capture holds only the visible screen.
    std::ofstream(pane.folder + "/tmux.conf") << "set -g default-terminal \"" << term << "\"\n"
                                              << "set -g status off\n"
                                              << "set -g escape-time 0\n"
                                              << "set -g history-limit 0\n";
    // PS1 set through -e gives the prompt "$ " that tmux_start waits for.
    std::vector<std::string> arguments = {
        "-f", pane.folder + "/tmux.conf", "new-session", "-d",    "-x", std::to_string(columns),
        "-y", std::to_string(rows),       "-e",          "PS1=$ "};
    for (const std::string& entry : environment) {
        arguments.push_back("-e");
        arguments.push_back(entry);
    }
    // The shell runs under `timeout -s KILL`, which makes the timeout the pane's process, as
    // tmux_program expects.
    for (const char* a : {"timeout", "-s", "KILL"}) arguments.push_back(a);
    arguments.push_back(std::to_string(SHELL_LIFE_SECONDS));
    for (const char* a : {"bash", "--norc", "--noprofile", "-i"}) arguments.push_back(a);
    if (!run_tmux(pane, arguments)) return false;
    return wait_until([&] { return tmux_capture(pane, false).find("$ ") != std::string::npos; },
                      PROMPT_MS, 20);
}

void tmux_stop(TmuxPane& pane) {
    // An empty folder means the pane was never started or is already stopped.
    if (pane.folder.empty()) return;
    run_tmux(pane, {"kill-server"});
    // The folder goes only after the server, whose socket lives in it.
    run_child([&] { execlp("rm", "rm", "-rf", pane.folder.c_str(), nullptr); }, COMMAND_MS);
    pane.folder.clear();
}

bool tmux_keys(const TmuxPane& pane, const std::vector<std::string>& keys, bool literal) {
    std::vector<std::string> arguments = {"send-keys", "-t", "0"};
    // With -l each string is typed as text, so "Enter" types five letters rather than the key.
    if (literal) arguments.push_back("-l");
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return run_tmux(pane, arguments);
}

std::string tmux_capture(const TmuxPane& pane, bool styles) {
    std::string text;
    // -N keeps the trailing blanks of each row; -e adds the escape sequences of the styles.
    std::vector<std::string> arguments = {"capture-pane", "-p", "-N", "-t", "0"};
    if (styles) arguments.push_back("-e");
    run_tmux(pane, arguments, &text);
    return text;
}

std::string tmux_format(const TmuxPane& pane, const std::string& format) {
    std::string text;
    run_tmux(pane, {"display-message", "-p", "-t", "0", format}, &text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool tmux_resize(TmuxPane& pane, int columns, int rows) {
    // The size is stored even when tmux fails.
    pane.columns = columns;
    pane.rows = rows;
    return run_tmux(pane, {"resize-window", "-t", "0", "-x", std::to_string(columns), "-y",
                           std::to_string(rows)});
}

bool tmux_run(const TmuxPane& pane, const std::string& command) {
    // Old files are removed first, so tmux_exit_code reads -1 and tmux_file reads empty until this
    // command writes them.
    for (const char* name : {"before", "after", "code"}) unlink((pane.folder + "/" + name).c_str());
    const std::string& f = pane.folder;
    // In a subshell, which waits for the command while the suspend key has stopped it: the shell
    // itself would go on with the next command.
    std::string line = "clear; (stty -g > " + f + "/before; " + command + "; echo $? > " + f +
                       "/code.new; stty -g > " + f + "/after; mv " + f + "/code.new " + f +
                       "/code)";
    // The line is typed as text, then Enter is sent by its key name.
    return tmux_keys(pane, {line}, true) && tmux_keys(pane, {"Enter"});
}

std::string tmux_file(const TmuxPane& pane, const std::string& name) {
    return file_text(pane.folder + "/" + name);
}

int tmux_exit_code(const TmuxPane& pane) {
    std::string code = tmux_file(pane, "code");
    return code.empty() ? -1 : atoi(code.c_str());
}

// The pane's process is the timeout that bounds the shell's life; the shell is its child, the
// subshell of tmux_run the shell's, and the command the subshell's.
pid_t tmux_program(const TmuxPane& pane) {
    // pane_pid is the timeout; three steps down lead through bash and the subshell to the command.
    std::string pid = tmux_format(pane, "#{pane_pid}");
    for (int level = 0; level < 3 && atoi(pid.c_str()) > 0; ++level) {
        // The children file lists process ids separated by spaces; atoi takes the first, and a
        // process without children gives 0, which ends the loop.
        std::string children = file_text("/proc/" + pid + "/task/" + pid + "/children");
        pid = std::to_string(atoi(children.c_str()));
    }
    return pid_t(atoi(pid.c_str()));
}

TextScreen tmux_screen(const std::string& capture, int columns, int rows) {
    TextScreen screen{columns, rows, {}, {}};
    // Every cell starts blank in the default colours; rows the capture lacks stay so.
    screen.cells.assign(size_t(columns) * size_t(rows), ScreenCell{' ', -1, -1});
    Style style;
    int row = 0, col = 0;
    for (size_t i = 0; i < capture.size() && row < rows;) {
        unsigned char c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            ++row;
            col = 0;
            ++i;
            continue;
        }
        // Any letter ends a sequence here and only 'm' changes the style; other sequences are
        // skipped, and one without an end stops the reading.
        if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t end = capture.find_first_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') apply_sgr(style, sgr_parameters(capture, i + 2, end));
            i = end + 1;
            continue;
        }
        // The lead byte gives the length and each continuation byte adds 6 bits: C3 A9 gives (0xC3
        // & 0x1F) << 6 | 0x29, which is 0xE9.
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t character = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < capture.size(); ++k)
            character = character << 6 | (static_cast<unsigned char>(capture[i + k]) & 0x3F);
        i += length;
        // Characters past the last column are dropped but still counted.
        if (col < columns)
            screen.cells[size_t(row) * size_t(columns) + size_t(col)] = cell_of(style, character);
        ++col;
    }
    return screen;
}

bool tmux_log_output(const TmuxPane& pane, const std::string& name) {
    // pipe-pane hands its command to a shell; the file's path is single-quoted for it.
    return run_tmux(pane, {"pipe-pane", "-t", "0", "cat > '" + pane.folder + "/" + name + "'"});
}

std::string tmux_colour_sequence(const std::string& bytes) {
    for (size_t i = bytes.find('\x1b'); i != std::string::npos; i = bytes.find('\x1b', i + 1)) {
        // An OSC 4 is returned as the 12 bytes from its escape.
        if (bytes.compare(i + 1, 3, "]4;") == 0) return bytes.substr(i, 12);
        if (bytes.compare(i + 1, 1, "[") != 0) continue;
        size_t end = csi_end(bytes, i);
        if (end == std::string::npos) break;
        // Skips sequences that are not SGR and those with a private marker before their final
        // byte.
        if (bytes[end] != 'm' || bytes.find_first_of("<=>?", i + 2) < end) continue;
        for (int p : sgr_parameters(bytes, i + 2, end))
            if ((p >= 30 && p <= 38) || (p >= 40 && p <= 48) || (p >= 90 && p <= 97) ||
                (p >= 100 && p <= 107))
                return bytes.substr(i, end + 1 - i);
    }
    return "";
}

// The style is followed through every sequence up to the first place where `text` starts outside a
// sequence; text split by a sequence never matches, and a sequence without an end gives false.
bool tmux_text_reversed(const std::string& capture, const std::string& text, bool* reverse) {
    Style style;
    for (size_t i = 0; i < capture.size();) {
        if (capture.compare(i, 2, "\x1b[") == 0) {
            size_t end = csi_end(capture, i);
            if (end == std::string::npos) return false;
            if (capture[end] == 'm') apply_sgr(style, sgr_parameters(capture, i + 2, end));
            i = end + 1;
        } else if (capture.compare(i, text.size(), text) == 0) {
            *reverse = style.reverse;
            return true;
        } else {
            ++i;
        }
    }
    return false;
}
