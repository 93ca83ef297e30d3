#include "display/transcript.h"

#include "display/wait_lines.h"
#include "platform/message_box.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/images.h"
#include "screen/text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The file and the reader, set before the threads start; writes from the program thread, a box's
// thread and the plain front end's loop take their turns.
struct TranscriptFile {
    std::mutex turn;
    FILE* file;
    TranscriptReader reader;
    TranscriptReader status_reader;
    std::string status; // given last; program thread only
};
TranscriptFile transcript = {{}, nullptr, nullptr, nullptr, {}};

// What the transcript follows the waits with: the lines written last and the shown message box.
// Program thread only, except shown_box, set before the threads start.
struct TranscriptWaits {
    bool utf8;
    WrittenLines written;
    bool prompt_written;         // the last screen written was the command prompt
    uint32_t commands;           // the commands given (transcript_command_given)
    uint32_t commands_at_prompt; // `commands` when the prompt was written
    bool following;              // the transcript follows the waits
    std::string command;         // the command given since the last wait, as its line stood
    MessageBoxFunction shown_box;
    std::vector<uint8_t> cells;
};
TranscriptWaits waits = {false, {{}, 0, false}, false, 0, 0, false, {}, nullptr, {}};

// Appends `text` to the file, flushed; nothing without one. The caller has the turn.
void append_to_file(const std::string& text) {
    if (transcript.file == nullptr) return;
    fwrite(text.data(), 1, text.size(), transcript.file);
    fflush(transcript.file);
}

// The display page's lines, and in `tails` those that are the rest of a line whose head scrolled
// away; none while there is no page.
std::vector<std::string> page_lines(std::vector<size_t>* tails = nullptr) {
    const ImageRecord* page = display_page.record.load();
    if (page == nullptr || page->data == nullptr || page->row_marks == nullptr) return {};
    size_t bytes = size_t(page->width) * page->height * 2;
    waits.cells.resize(bytes);
    shared_read_cells(waits.cells.data(), page->data, bytes);
    std::vector<uint8_t> marks(page->height);
    for (size_t row = 0; row < marks.size(); ++row)
        marks[row] = shared_load_byte(page->row_marks + row);
    ScreenCells screen = {waits.cells.data(), marks.data(), page->width, page->height};
    return wait_lines_of_cells(screen, waits.utf8, tails);
}

// The screen's last line that is not blank: at the prompt, the command as typed so far.
std::string newest_line(const std::vector<std::string>& lines) {
    for (size_t i = lines.size(); i > 0; --i)
        if (!lines[i - 1].empty()) return lines[i - 1];
    return "";
}

// On the program thread, as it begins to wait for the player or as it takes a key at a screen
// (the key may have come before the wait was told): writes the lines the screen adds. The command
// prompt is written once a command, at the first wait or key of it. The command given at the last
// prompt (transcript_command_given) is written first, unless it was already, so that it stands in
// the transcript even when its answer clears the screen.
void follow_screen(int32_t wait) {
    if (wait == PLAYER_WAIT_PROMPT && waits.prompt_written &&
        waits.commands == waits.commands_at_prompt)
        return;
    std::vector<std::string>& written = waits.written.lines;
    if (!waits.command.empty() &&
        std::find(written.begin(), written.end(), waits.command) == written.end()) {
        transcript_write(waits.command + "\n");
        written.push_back(waits.command); // not written again while it stands on the screen
    }
    waits.command.clear();
    waits.prompt_written = wait == PLAYER_WAIT_PROMPT;
    waits.commands_at_prompt = waits.commands;
    std::vector<size_t> tails;
    std::vector<std::string> lines = page_lines(&tails);
    transcript_write(wait_lines_new(waits.written, lines, scr_clear_count.load(), tails));
}

void on_player_wait(int32_t wait, uint32_t) {
    follow_screen(wait);
}

// The box's lines go to the file alone: where there is a reader (a page), the box itself is a
// dialog that assistive technology reads, and it would read them twice.
int box_with_transcript(const char* text, const char* caption, int buttons, bool system_modal) {
    {
        std::lock_guard<std::mutex> guard(transcript.turn);
        append_to_file(wait_lines_of_box(caption, text, buttons));
    }
    return waits.shown_box(text, caption, buttons, system_modal);
}

} // namespace

bool transcript_open(const char* path) {
    transcript.file = fopen(path, "wb");
    return transcript.file != nullptr;
}

void transcript_set_reader(TranscriptReader reader) {
    transcript.reader = reader;
}

void transcript_set_status_reader(TranscriptReader reader) {
    transcript.status_reader = reader;
}

void transcript_status(const std::string& text) {
    if (transcript.status_reader == nullptr || text == transcript.status) return;
    transcript.status = text;
    transcript.status_reader(text.data(), text.size());
}

bool transcript_on() {
    return transcript.file != nullptr || transcript.reader != nullptr;
}

void transcript_write(const std::string& text) {
    if (!transcript_on() || text.empty()) return;
    std::lock_guard<std::mutex> guard(transcript.turn);
    append_to_file(text);
    if (transcript.reader != nullptr) transcript.reader(text.data(), text.size());
}

void transcript_follow_waits(bool utf8) {
    if (!transcript_on()) return;
    waits.utf8 = utf8;
    waits.following = true;
    waits.shown_box = message_box;
    message_box = box_with_transcript;
    rt_set_player_wait_handler(on_player_wait);
    rt_set_key_taken_handler(follow_screen);
}

void transcript_command_given() {
    if (!waits.following) return;
    waits.command = newest_line(page_lines());
    waits.commands++;
}
